#pragma once
// The percentage choice that both link dialogs share ("100%", "75%", "50%"
// or "Other" with a number typed in), and the small "Edit Link" dialog that
// changes one link's percentage and comment.

#include <QDialog>
#include <QGroupBox>
#include <optional>

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace dorirav {

class HostServices;
class TOMEDataLink;

// A whole number from 0 to 100; none for anything else.
std::optional<int> ParsePercentage(const QString& text);

class TPercentageChoice final : public QGroupBox {
    Q_OBJECT

public:
    // "Other" starts with `other` in its box.
    explicit TPercentageChoice(const QString& title, int other, QWidget* parent = nullptr);

    // 100, 75 and 50 choose their buttons, any other number "Other".
    void Preset(int percentage);
    // The chosen percentage; none when "Other" holds no whole number from
    // 0 to 100.
    std::optional<int> Percentage() const;

    QRadioButton* OtherButton() const { return other_; }
    QLineEdit* OtherBox() const { return otherBox_; }
    QButtonGroup* Buttons() const { return buttons_; }

private:
    QButtonGroup* buttons_;
    QRadioButton* other_;
    QLineEdit* otherBox_;
};

class TfrmEditLinkDlg final : public QDialog {
    Q_OBJECT

public:
    TfrmEditLinkDlg(HostServices& host, QWidget* parent = nullptr);

    void Preset(const TOMEDataLink& link);
    int Percentage() const;
    QString Comment() const;

    TPercentageChoice* Choice() const { return choice_; }
    QPlainTextEdit* CommentBox() const { return comment_; }

    // Refuses a percentage that is not a whole number from 0 to 100.
    void accept() override;

private:
    HostServices& host_;
    TPercentageChoice* choice_;
    QPlainTextEdit* comment_;
};

}  // namespace dorirav
