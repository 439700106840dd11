#pragma once
// A value shown in its text form, read-only, for when no value view is
// available to open it in.

#include <QDialog>

class QPlainTextEdit;

namespace dorirav {

class TOMEValue;

class TValueTextDialog : public QDialog {
    Q_OBJECT

public:
    TValueTextDialog(const TOMEValue& value, const QString& title, QWidget* parent);
    QString Text() const;

private:
    QPlainTextEdit* text_;
};

}  // namespace dorirav
