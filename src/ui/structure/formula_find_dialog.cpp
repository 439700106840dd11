/*
 * Runs find and replace on a QScintilla editor from a FormulaSearch, and provides the modeless
 * dialog that collects those settings. The dialog does no searching itself: its buttons only emit
 * signals, and the owner reads Search() and passes the result to FindNextMatch, ReplaceMatch or
 * ReplaceAllMatches. Start fills the controls from an earlier search, so settings carry over
 * between openings, and hides the replace controls when only finding. An empty search text
 * disables the action buttons and makes every operation return without touching the editor.
 */
#include "ui/structure/formula_find_dialog.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dorirav {

namespace {

// The comparison honours match case but ignores whole word; an empty selection never matches.
bool SelectionMatches(const QsciScintilla& editor, const FormulaSearch& search) {
    const Qt::CaseSensitivity sensitivity = search.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return editor.hasSelectedText() && editor.selectedText().compare(search.text, sensitivity) == 0;
}

}  // namespace

bool FindNextMatch(QsciScintilla& editor, const FormulaSearch& search) {
    if (search.text.isEmpty()) return false;
    // Plain text, not a regular expression, searched from the current position in the chosen
    // direction and wrapping at either end.
    return editor.findFirst(search.text, false, search.matchCase, search.wholeWord, true, search.forward);
}

bool ReplaceMatch(QsciScintilla& editor, const FormulaSearch& search) {
    if (search.text.isEmpty() || editor.isReadOnly()) return false;
    // When the selection is not a match, nothing is replaced and the call only selects the next
    // match, so the first Replace after typing the text just finds it.
    if (SelectionMatches(editor, search)) editor.replaceSelectedText(search.replacement);
    return FindNextMatch(editor, search);
}

int ReplaceAllMatches(QsciScintilla& editor, const FormulaSearch& search) {
    if (search.text.isEmpty() || editor.isReadOnly()) return 0;
    int count = 0;
    // One undo action around the loop lets a single Undo restore the whole text; it is closed even
    // when nothing matched.
    editor.beginUndoAction();
    // From the top without wrapping, so text put in is never searched again.
    bool found = editor.findFirst(search.text, false, search.matchCase, search.wholeWord, false, true, 0, 0, false);
    while (found) {
        // replace acts on the match that findFirst or findNext last selected, and findNext goes on
        // after the inserted text.
        editor.replace(search.replacement);
        ++count;
        found = editor.findNext();
    }
    editor.endUndoAction();
    // 0 here means no match, an empty search text or a read-only editor.
    return count;
}

TfrmFormulaFindDlg::TfrmFormulaFindDlg(QWidget* parent)
    : QDialog(parent),
      findEdit_(new QLineEdit),
      replaceLabel_(new QLabel(tr("Re&place with:"))),
      replaceEdit_(new QLineEdit),
      matchCaseBox_(new QCheckBox(tr("Match &case"))),
      wholeWordBox_(new QCheckBox(tr("Match &whole word only"))),
      forwardButton_(new QRadioButton(tr("&Down"))),
      backwardButton_(new QRadioButton(tr("&Up"))),
      findNextButton_(new QPushButton(tr("&Find Next"))),
      replaceButton_(new QPushButton(tr("&Replace"))),
      replaceAllButton_(new QPushButton(tr("Replace &All"))) {
    // Modeless, so the formula can still be edited while the dialog stays open; the owner reacts
    // to its signals.
    setModal(false);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Fi&nd what:"), findEdit_);
    fields->addRow(replaceLabel_, replaceEdit_);

    auto* direction = new QGroupBox(tr("Direction"));
    auto* directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(backwardButton_);
    directionLayout->addWidget(forwardButton_);
    // Down is the default direction; Start later checks whichever one the search asks for.
    forwardButton_->setChecked(true);

    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(matchCaseBox_);
    checks->addWidget(wholeWordBox_);
    options->addLayout(checks);
    options->addWidget(direction);

    auto* buttons = new QDialogButtonBox(Qt::Vertical);
    buttons->addButton(findNextButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(replaceButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(replaceAllButton_, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Enter in the find box presses Find Next.
    findNextButton_->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(buttons);

    // Keeps the action buttons enabled only while there is text to look for.
    connect(findEdit_, &QLineEdit::textChanged, this, &TfrmFormulaFindDlg::UpdateButtons);
    connect(findNextButton_, &QPushButton::clicked, this, &TfrmFormulaFindDlg::FindNextRequested);
    connect(replaceButton_, &QPushButton::clicked, this, &TfrmFormulaFindDlg::ReplaceRequested);
    connect(replaceAllButton_, &QPushButton::clicked, this, &TfrmFormulaFindDlg::ReplaceAllRequested);
    // Cancel hides the dialog without deleting it, so the owner can show it again through Start.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void TfrmFormulaFindDlg::Start(bool replacing, const FormulaSearch& search) {
    setWindowTitle(replacing ? tr("Replace") : tr("Find"));
    findEdit_->setText(search.text);
    replaceEdit_->setText(search.replacement);
    matchCaseBox_->setChecked(search.matchCase);
    wholeWordBox_->setChecked(search.wholeWord);
    (search.forward ? forwardButton_ : backwardButton_)->setChecked(true);
    // The replace row and buttons show only in replace mode, so one dialog serves both commands.
    for (QWidget* part : {static_cast<QWidget*>(replaceLabel_), static_cast<QWidget*>(replaceEdit_),
                          static_cast<QWidget*>(replaceButton_), static_cast<QWidget*>(replaceAllButton_)})
        part->setVisible(replacing);
    // Brings the buttons in line with the text just filled in before the dialog appears.
    UpdateButtons();
    show();
    raise();
    // raise and activateWindow bring an already open dialog to the front; selecting the find text
    // lets typing replace it at once.
    activateWindow();
    findEdit_->selectAll();
    findEdit_->setFocus();
}

FormulaSearch TfrmFormulaFindDlg::Search() const {
    FormulaSearch search;
    search.text = findEdit_->text();
    search.replacement = replaceEdit_->text();
    search.matchCase = matchCaseBox_->isChecked();
    search.wholeWord = wholeWordBox_->isChecked();
    // The two radio buttons share one group box and exclude each other, so unchecked Down means
    // searching up.
    search.forward = forwardButton_->isChecked();
    return search;
}

void TfrmFormulaFindDlg::UpdateButtons() {
    const bool hasText = !findEdit_->text().isEmpty();
    for (QPushButton* button : {findNextButton_, replaceButton_, replaceAllButton_}) button->setEnabled(hasText);
}

}  // namespace dorirav
