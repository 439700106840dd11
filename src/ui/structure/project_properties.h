#pragma once
// The read-only summary of the open project: how many classes, models, data
// templates, objects and links it holds.

#include <QDialog>

class QLineEdit;

namespace dorirav {

class TOMEManager;

class TfrmProjectProperties : public QDialog {
    Q_OBJECT

public:
    TfrmProjectProperties(const TOMEManager& manager, QWidget* parent);

    // The shown count of a row ("Number of Classes" ...), for checking.
    QString CountText(const QString& caption) const;
};

}  // namespace dorirav
