#pragma once
// Find and replace in the formula editor: the search settings, the
// operations on the editor, and the modeless dialog that asks for them.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QsciScintilla;

namespace dorirav {

struct FormulaSearch {
    QString text;
    QString replacement;
    bool matchCase = false;
    bool wholeWord = false;
    bool forward = true;
};

// Selects the next match from the caret, wrapping at the end of the text;
// false when there is none.
bool FindNextMatch(QsciScintilla& editor, const FormulaSearch& search);
// Replaces the selection when it is a match, then selects the next match;
// false when no further match exists.
bool ReplaceMatch(QsciScintilla& editor, const FormulaSearch& search);
// Replaces every match in the text as one undo step; the number replaced.
int ReplaceAllMatches(QsciScintilla& editor, const FormulaSearch& search);

class TfrmFormulaFindDlg final : public QDialog {
    Q_OBJECT

public:
    explicit TfrmFormulaFindDlg(QWidget* parent);

    // Shows the dialog for finding or, with `replacing`, for replacing,
    // filled from `search`.
    void Start(bool replacing, const FormulaSearch& search);
    FormulaSearch Search() const;

signals:
    void FindNextRequested();
    void ReplaceRequested();
    void ReplaceAllRequested();

private:
    void UpdateButtons();

    QLineEdit* findEdit_;
    QLabel* replaceLabel_;
    QLineEdit* replaceEdit_;
    QCheckBox* matchCaseBox_;
    QCheckBox* wholeWordBox_;
    QRadioButton* forwardButton_;
    QRadioButton* backwardButton_;
    QPushButton* findNextButton_;
    QPushButton* replaceButton_;
    QPushButton* replaceAllButton_;
};

}  // namespace dorirav
