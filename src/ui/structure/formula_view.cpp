/*
 * An MDI child view that edits one model's formula, with the compile messages listed below it and
 * a status bar for caret position, compile state and insert mode. Edits are written to the model
 * as they are typed unless the text is being loaded or is read-only, and the model's change
 * notices come back through ProjectChanged, where storing_ keeps the view from reloading its own
 * edits. While the view shows a model, that model's FormulaView points back at it until Unregister
 * clears it. Commands come from the popup menu and the frame's edit, find and print requests.
 */
#include "ui/structure/formula_view.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include "model/items.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/structure/compiler_output_view.h"
#include "ui/structure/formula_compile_outcome.h"
#include "ui/structure/formula_editor.h"
#include "ui/structure/formula_options_dialog.h"
#include "ui/structure/formula_printing.h"
#include "ui/structure/symbol_selection_dialog.h"
#include "ui/structure/vidad_lexer.h"

namespace dorirav {

namespace {

// Positions of the three labels in statusPanels_, in the order the constructor adds them.
constexpr int kPositionPanel = 0;
constexpr int kCompiledPanel = 1;
constexpr int kInsertModePanel = 2;

// A minimized view is first restored to normal size, then shown and made the active subwindow of
// its area, when it has one.
void BringForward(QMdiSubWindow& view) {
    if (view.isMinimized()) view.showNormal();
    view.show();
    if (QMdiArea* area = view.mdiArea()) area->setActiveSubWindow(&view);
}

}  // namespace

TfrmModelFormulaView::TfrmModelFormulaView(TfrmKARUMDIParent& frame, TFormulaCompileOutcome& outcome)
    : TfrmKARUMDIChild(view_kind::ModelFormula, QStringLiteral("&Compile")),
      frame_(frame),
      outcome_(outcome),
      theCompilerBox(new TFormulaEditor),
      theHighlighter(new TVidaDLexer(this)),
      theErrorListBox(new QListWidget),
      StatusBar(new QStatusBar),
      thePopUpMenu(new QMenu(this)) {
    setWindowTitle(kCaption);
    // The stored colouring goes into the lexer before setLexer, so the editor starts with it.
    LoadStoredHighlighting(*theHighlighter);
    theCompilerBox->setLexer(theHighlighter);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(theCompilerBox);
    splitter->addWidget(theErrorListBox);
    // The editor gets four parts of the height for each part the message list gets.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    for (std::size_t panel = 0; panel < statusPanels_.size(); ++panel) {
        statusPanels_[panel] = new QLabel;
        statusPanels_[panel]->setMinimumWidth(90);
        // Only the last panel stretches and takes the spare width; the others keep their 90-pixel
        // minimum.
        StatusBar->addWidget(statusPanels_[panel], panel + 1 == statusPanels_.size() ? 1 : 0);
    }
    StatusBar->setSizeGripEnabled(false);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(splitter);
    layout->addWidget(StatusBar);
    setWidget(body);
    resize(640, 480);

    // CreateActions fills thePopUpMenu before it is passed to MergePopupMenu and before
    // UpdateActions enables the actions.
    CreateActions();
    MergePopupMenu(thePopUpMenu);
    theCompilerBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(theCompilerBox, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { thePopUpMenu->exec(theCompilerBox->mapToGlobal(position)); });

    // loading_ stops the setText in LoadFormulaText from writing the same text back into the
    // model.
    connect(theCompilerBox, &QsciScintilla::textChanged, this, [this] {
        if (!loading_) StoreFormula();
        UpdateStatus();
    });
    connect(theCompilerBox, &QsciScintilla::cursorPositionChanged, this, &TfrmModelFormulaView::UpdateStatus);
    connect(theCompilerBox, &TFormulaEditor::Clicked, this, &TfrmModelFormulaView::UpdateStatus);
    // After a key press the insert mode panel is refreshed too, as the Insert key switches the
    // editor's overwrite mode.
    connect(theCompilerBox, &TFormulaEditor::KeyHandled, this, [this](bool pressed) {
        UpdateStatus();
        if (pressed) UpdateInsertMode();
    });
    connect(theCompilerBox, &TFormulaEditor::CloseRequested, this, &QWidget::close);
    connect(theErrorListBox, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { GoToMessage(theErrorListBox->row(item)); });
    // The filter lets Ctrl+F4 close the view while the message list has focus, as the editor does
    // itself.
    theErrorListBox->installEventFilter(this);
    UpdateActions();
}

// Unregister does nothing once model_ is null, so running it again after closeEvent is harmless.
TfrmModelFormulaView::~TfrmModelFormulaView() { Unregister(); }

void TfrmModelFormulaView::CreateActions() {
    // Each action gets its hint as status tip and tooltip; without a hint the tooltip is the
    // caption with its & marks removed, so "&Compile" becomes "Compile". Every action goes into
    // the popup menu in the order it is made.
    const auto add = [this](const QString& caption, const QString& hint, void (TfrmModelFormulaView::*handler)()) {
        auto* action = new QAction(caption, this);
        action->setStatusTip(hint);
        action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
        connect(action, &QAction::triggered, this, handler);
        thePopUpMenu->addAction(action);
        return action;
    };
    using View = TfrmModelFormulaView;
    ActnCompile = add(QStringLiteral("&Compile"), {}, &View::ExecuteCompileAction);
    ActnInsertVariable = add(QStringLiteral("Insert &variable"), {}, &View::ExecuteInsertVariableAction);
    ActnInsertFunction = add(QStringLiteral("Insert &function"), {}, &View::ExecuteInsertFunctionAction);
    thePopUpMenu->addSeparator();
    ActnShowCompilerOutput = add(QStringLiteral("S&how compiler output"), QStringLiteral("Display the compiled results"),
                                 &View::ExecuteShowCompilerOutputAction);
    ActnShowModelSymbols = add(QStringLiteral("Show &model symbols"), QStringLiteral("Display the compiled symbols"),
                               &View::ExecuteShowModelSymbolsAction);
    thePopUpMenu->addSeparator();
    ActnOptimisation = add(QStringLiteral("O&ptimisation"), QStringLiteral("Toggle optimisation when compiling"),
                           &View::ExecuteOptimisationAction);
    // Its checked state mirrors the model's Optimisation flag, set in ShowCompileState and written
    // back by ExecuteOptimisationAction.
    ActnOptimisation->setCheckable(true);
    ActnOptions = add(QStringLiteral("&Options..."), QStringLiteral("Configure the compiler and display"),
                      &View::ExecuteOptionsAction);
}

// --- The model ------------------------------------------------------------------

TOMEAbstractObject* TfrmModelFormulaView::Subject() const { return model_; }

// A subject that is not a TOMEModel casts to null, which leaves the view empty and read-only.
void TfrmModelFormulaView::SetSubject(TOMEAbstractObject* subject) { ShowModel(dynamic_cast<TOMEModel*>(subject)); }

void TfrmModelFormulaView::ShowModel(TOMEModel* model) {
    // Showing the same model again keeps its back pointer; a different model first has the old
    // model's pointer to this view cleared.
    if (model != model_) Unregister();
    model_ = model;
    // Assigning here takes the model's FormulaView over from any other view that held it.
    if (model_ != nullptr) model_->FormulaView = this;
    LoadFormulaText();
    UpdateCaption();
    UpdateReadOnly();
}

void TfrmModelFormulaView::UpdateReadOnly() {
    // The program keeps the models of its predefined classes itself.
    const bool predefined = model_ != nullptr && model_->Class != nullptr && model_->Class->IsPredefined();
    // No model, or a model of a predefined class, makes the editor read-only; UpdateActions then
    // disables the insert commands.
    theCompilerBox->setReadOnly(model_ == nullptr || predefined);
    UpdateActions();
}

void TfrmModelFormulaView::LoadFormulaText() {
    loading_ = true;
    theCompilerBox->setText(model_ != nullptr ? QString::fromStdString(model_->Formula) : QString());
    // Emptying the undo buffer stops Undo from taking the text back to what was shown before this
    // load.
    theCompilerBox->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    theCompilerBox->setCursorPosition(0, 0);
    ShowCompileState();
    loading_ = false;
}

void TfrmModelFormulaView::Unregister() {
    if (model_ == nullptr) return;
    // The model is only touched while the project still holds it.
    if (frame_.Manager().GetFileAccess().Models.Contains(model_) && model_->FormulaView == this)
        model_->FormulaView = nullptr;
    model_ = nullptr;
}

void TfrmModelFormulaView::StoreFormula() {
    if (model_ == nullptr || theCompilerBox->isReadOnly()) return;
    storing_ = true;
    model_->SetFormula(theCompilerBox->text().toStdString());
    storing_ = false;
}

void TfrmModelFormulaView::ShowCompileState() {
    theErrorListBox->clear();
    if (model_ != nullptr) {
        // Messages are listed in ErrorTexts order, and GoToMessage uses the row number to index
        // ErrorLines and ErrorColumns.
        for (const std::string& text : model_->CompileState.ErrorTexts)
            theErrorListBox->addItem(QString::fromStdString(text));
        ActnOptimisation->setChecked(model_->Optimisation);
    }
    UpdateStatus();
}

void TfrmModelFormulaView::GoToMessage(int index) {
    if (model_ == nullptr || index < 0) return;
    const TModelCompileState& state = model_->CompileState;
    const auto position = static_cast<std::size_t>(index);
    // A row with no line or column of its own, as when the lists differ in length, is ignored.
    if (position >= state.ErrorLines.size() || position >= state.ErrorColumns.size()) return;
    // PlaceCaret keeps the position within the text, even when the formula has changed since the
    // compile.
    theCompilerBox->PlaceCaret(state.ErrorLines[position], state.ErrorColumns[position]);
    BringForward(*this);
    theCompilerBox->setFocus();
    UpdateStatus();
}

// --- Display --------------------------------------------------------------------

QString TfrmModelFormulaView::StatusText(int panel) const {
    // at throws for a panel number outside statusPanels_.
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

void TfrmModelFormulaView::UpdateCaption() {
    setWindowTitle(model_ != nullptr ? kCaption + QStringLiteral(" - ") + QString::fromStdString(model_->Name)
                                     : kCaption);
}

void TfrmModelFormulaView::UpdateStatus() {
    // Shows the 1-based caret position, such as "3: 12".
    statusPanels_[kPositionPanel]->setText(
        QStringLiteral("%1: %2").arg(theCompilerBox->CaretLine()).arg(theCompilerBox->CaretColumn()));
    const bool compiled = model_ != nullptr && model_->IsCompiled();
    // The compiled panel is blank for a compiled model and shows kUncompiled otherwise, including
    // when there is no model.
    statusPanels_[kCompiledPanel]->setText(compiled ? QString() : kUncompiled);
}

void TfrmModelFormulaView::UpdateInsertMode() {
    statusPanels_[kInsertModePanel]->setText(theCompilerBox->overwriteMode() ? QStringLiteral("Overwrite")
                                                                             : QStringLiteral("Insert"));
}

void TfrmModelFormulaView::UpdateActions() {
    // Compiling and viewing output need only a model; inserting also needs writable text.
    const bool writable = model_ != nullptr && !theCompilerBox->isReadOnly();
    ActnCompile->setEnabled(model_ != nullptr);
    ActnInsertVariable->setEnabled(writable);
    ActnInsertFunction->setEnabled(writable);
    ActnShowCompilerOutput->setEnabled(model_ != nullptr);
    ActnShowModelSymbols->setEnabled(model_ != nullptr);
    ActnOptimisation->setEnabled(model_ != nullptr);
}

void TfrmModelFormulaView::PreparePopup() { UpdateActions(); }

// --- Change notices ---------------------------------------------------------------

void TfrmModelFormulaView::ProjectChanged(int kind, const ChangeNotice* note) {
    // A notice without details only updates the caption, and only for a Refresh.
    if (note == nullptr) {
        if (kind == kind::Refresh) UpdateCaption();
        return;
    }
    if (model_ != nullptr && note->item == model_) {
        // The view closes when its model is removed; Unregister runs first, so closeEvent finds
        // model_ null and does not look up that model's symbols view.
        if (note->operation == change::Removed) {
            outcome_.Forget(model_);
            Unregister();
            close();
            return;
        }
        // storing_ means the notice came from this view's own StoreFormula, so the text already
        // matches the model.
        if (note->kind != kind::Model || storing_) return;
        // The model changed from elsewhere: a compile, a renaming, a new formula.
        if (model_->Formula != theCompilerBox->text().toStdString()) LoadFormulaText();
        ShowCompileState();
        UpdateCaption();
        UpdateReadOnly();
        return;
    }
    // Another formula view changed the colouring.
    if (note->kind == kind::Refresh) LoadStoredHighlighting(*theHighlighter);
}

void TfrmModelFormulaView::closeEvent(QCloseEvent* event) {
    // Closes the compiler output view only while it shows this view's results, and then the
    // symbols view of this model.
    if (auto* output = qobject_cast<TfrmCompilerOutputView*>(frame_.FindViewByKind(view_kind::CompilerOutput));
        output != nullptr && output->FormulaView() == this) {
        output->close();
    }
    if (model_ != nullptr) {
        if (TfrmKARUMDIChild* symbols = frame_.FindView(view_kind::ModelSymbols, model_)) symbols->close();
    }
    // The find dialog exists only after it was first used.
    if (findDialog_) findDialog_->close();
    Unregister();
    TfrmKARUMDIChild::closeEvent(event);
}

bool TfrmModelFormulaView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == theErrorListBox && event->type() == QEvent::KeyPress &&
        IsCloseViewKey(*static_cast<QKeyEvent*>(event))) {
        close();
        return true;
    }
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

// --- Desktop ----------------------------------------------------------------------

void TfrmModelFormulaView::SaveToDesktop(DesktopWriter& writer) {
    TfrmKARUMDIChild::SaveToDesktop(writer);
    // The model is saved by its index in the project, or -1 when there is none.
    writer.WriteInt32(model_ != nullptr ? model_->IndexOf() : -1);
}

bool TfrmModelFormulaView::LoadFromDesktop(DesktopReader& reader) {
    TfrmKARUMDIChild::LoadFromDesktop(reader);
    TOMEModel* model = frame_.Manager().GetFileAccess().Models.ItemAt(reader.ReadInt32());
    // When no model is found for the saved index, the view closes and reports failure.
    if (model == nullptr) {
        close();
        return false;
    }
    ShowModel(model);
    return true;
}

// --- Commands ---------------------------------------------------------------------

void TfrmModelFormulaView::ExecuteCompileAction() {
    if (model_ == nullptr) return;
    // Compiling may delete this view, so the guarded pointer is checked before its widgets are
    // touched.
    const QPointer<TfrmModelFormulaView> self(this);
    frame_.Manager().CompileModel(model_, kCompileInteractive);
    if (!self) return;
    // Focus ends on the editor after passing through the message list.
    theErrorListBox->setFocus();
    theCompilerBox->setFocus();
}

void TfrmModelFormulaView::ExecuteInsertVariableAction() {
    if (model_ == nullptr) return;
    // Variables are the names FormulaVariableNames gives for this model and the global class.
    InsertChoice(QStringLiteral("Select a variable..."), QStringLiteral("Variables"),
                 FormulaVariableNames(*model_, frame_.Manager().GetGlobalClass()));
}

void TfrmModelFormulaView::ExecuteInsertFunctionAction() {
    InsertChoice(QStringLiteral("Select a function..."), QStringLiteral("Functions"), FormulaFunctionNames());
}

void TfrmModelFormulaView::InsertChoice(const QString& caption, const QString& groupCaption,
                                        const QStringList& names) {
    if (theCompilerBox->isReadOnly()) return;
    TfrmVarFnSelectDlg dialog(this);
    dialog.Prepare(caption, groupCaption, names);
    if (dialog.exec() != QDialog::Accepted) return;
    // The name is UTF-8 to match the editor's setUtf8 mode, and SCI_ADDTEXT takes its length in
    // bytes, so a name with non-ASCII letters goes in whole.
    const QByteArray text = dialog.SelectedText().toUtf8();
    if (text.isEmpty()) return;
    // Inserts at the caret and moves the caret past the name.
    theCompilerBox->SendScintilla(QsciScintillaBase::SCI_ADDTEXT, static_cast<unsigned long>(text.size()),
                                  text.constData());
    theCompilerBox->setFocus();
}

void TfrmModelFormulaView::ExecuteShowCompilerOutputAction() {
    auto* output = qobject_cast<TfrmCompilerOutputView*>(frame_.FindViewByKind(view_kind::CompilerOutput));
    if (output == nullptr) {
        // An output view is created and added to the frame only when none exists; Ready is set
        // after AddView.
        output = new TfrmCompilerOutputView(outcome_);
        frame_.AddView(output);
        output->Ready = true;
    }
    // An existing output view is pointed at this view and rebuilt, so one output view serves
    // whichever formula view asked last.
    output->SetFormulaView(this);
    output->Rebuild();
    BringForward(*output);
}

void TfrmModelFormulaView::ExecuteShowModelSymbolsAction() {
    if (model_ != nullptr) frame_.OpenView(view_kind::ModelSymbols, model_);
}

void TfrmModelFormulaView::ExecuteOptimisationAction() {
    // The action is checkable, so when triggered arrives isChecked already holds the new state.
    if (model_ != nullptr) model_->SetOptimisation(ActnOptimisation->isChecked());
}

void TfrmModelFormulaView::ExecuteOptionsAction() {
    // The dialog edits a copy, so Cancel leaves the lexer as it was.
    TfrmFormulaOptionsDlg dialog(*theHighlighter, this);
    if (dialog.exec() != QDialog::Accepted) return;
    dialog.Apply(*theHighlighter);
    // Stored so the other formula views can load it on the Refresh sent below.
    StoreHighlighting(*theHighlighter);
    // The other formula views take the new colouring from the stored settings.
    const ChangeNotice notice{change::Changed, kind::Refresh, 0, 0, model_};
    frame_.BroadcastChange(kind::Refresh, &notice);
}

// --- Edit and print operations ------------------------------------------------------

bool TfrmModelFormulaView::EditCopy(bool queryOnly) {
    // Copy is offered even in a read-only editor; with queryOnly the method only reports whether
    // the command is available.
    if (!queryOnly) theCompilerBox->copy();
    return true;
}

bool TfrmModelFormulaView::EditCut(bool queryOnly) {
    // A read-only editor reports Cut, Paste and Replace as unavailable.
    if (theCompilerBox->isReadOnly()) return false;
    if (!queryOnly) theCompilerBox->cut();
    return true;
}

bool TfrmModelFormulaView::EditPaste(bool queryOnly) {
    if (theCompilerBox->isReadOnly()) return false;
    if (!queryOnly) theCompilerBox->paste();
    return true;
}

bool TfrmModelFormulaView::EditFind(bool queryOnly) {
    if (!queryOnly) StartSearch(false);
    return true;
}

bool TfrmModelFormulaView::EditFindNext(bool queryOnly) {
    if (queryOnly) return true;
    // With no earlier search text, Find Next opens the find dialog instead.
    if (search_.text.isEmpty())
        StartSearch(false);
    else
        FindNext();
    return true;
}

bool TfrmModelFormulaView::EditReplace(bool queryOnly) {
    if (theCompilerBox->isReadOnly()) return false;
    if (!queryOnly) StartSearch(true);
    return true;
}

bool TfrmModelFormulaView::FilePrint(bool queryOnly) {
    // The window title, which holds the model name, heads each printed page.
    if (!queryOnly) PrintFormula(*theCompilerBox, windowTitle(), this);
    return true;
}

bool TfrmModelFormulaView::FilePrintPreview(bool queryOnly) {
    if (!queryOnly) PreviewFormula(*theCompilerBox, windowTitle(), this);
    return true;
}

// --- Find and replace ---------------------------------------------------------------

TfrmFormulaFindDlg& TfrmModelFormulaView::FindDialog() {
    // The dialog is made on first use with this view as parent and reused afterwards; each button
    // first copies its settings into search_, so EditFindNext later repeats them.
    if (!findDialog_) {
        findDialog_ = new TfrmFormulaFindDlg(this);
        connect(findDialog_, &TfrmFormulaFindDlg::FindNextRequested, this, [this] {
            search_ = findDialog_->Search();
            FindNext();
        });
        connect(findDialog_, &TfrmFormulaFindDlg::ReplaceRequested, this, [this] {
            search_ = findDialog_->Search();
            // false means no further match, even when one replacement was made.
            if (!ReplaceMatch(*theCompilerBox, search_)) ReportNotFound();
        });
        connect(findDialog_, &TfrmFormulaFindDlg::ReplaceAllRequested, this, [this] {
            search_ = findDialog_->Search();
            const int count = ReplaceAllMatches(*theCompilerBox, search_);
            // One replacement reads "1 occurrence replaced."; any other count, zero included, uses
            // "occurrences".
            frame_.Host().ShowMessage(MessageKind::Information,
                                      std::to_string(count) + (count == 1 ? " occurrence" : " occurrences") +
                                          " replaced.");
        });
    }
    return *findDialog_;
}

void TfrmModelFormulaView::StartSearch(bool replacing) {
    // A selection on one line is the natural thing to look for.
    const QString selected = theCompilerBox->selectedText();
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n'))) search_.text = selected;
    // The dialog opens with search_, so text and options from the last search carry over.
    FindDialog().Start(replacing, search_);
}

void TfrmModelFormulaView::FindNext() {
    if (!FindNextMatch(*theCompilerBox, search_)) ReportNotFound();
}

void TfrmModelFormulaView::ReportNotFound() {
    frame_.Host().ShowMessage(MessageKind::Information, "Cannot find \"" + search_.text.toStdString() + "\"");
}

}  // namespace dorirav
