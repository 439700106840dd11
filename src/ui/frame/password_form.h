#pragma once
// The password form: asks for the password of an encrypted project file or,
// in confirm mode, for a new password typed twice.

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;

namespace dorirav {

class TKARUPasswordForm : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMaxLength = 10;

    explicit TKARUPasswordForm(QWidget* parent = nullptr);

    // Shows the form modally with both edits emptied; in confirm mode the
    // password must be typed twice. No value when cancelled.
    std::optional<QString> Ask(bool confirm);

    QString Password() const;

    void accept() override;

private:
    QLineEdit* PasswordEdit;
    QLabel* ReenterLabel;
    QLineEdit* ReenterPasswordEdit;
    bool confirm_ = false;
};

}  // namespace dorirav
