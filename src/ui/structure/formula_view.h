#pragma once
// The model formula view: the editor of one model's formula with syntax
// colouring, the messages of the model's last compile under it, a status bar
// (caret position, compiled state, insert or overwrite), and the commands to
// compile, insert names, show the compiler's output and symbols, switch
// optimisation and configure the colouring.

#include <QPointer>
#include <array>

#include "ui/frame/mdi_child.h"
#include "ui/structure/formula_find_dialog.h"

class QAction;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QStatusBar;

namespace dorirav {

class TFormulaCompileOutcome;
class TFormulaEditor;
class TfrmKARUMDIParent;
class TOMEModel;
class TVidaDLexer;

class TfrmModelFormulaView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    static inline const QString kCaption = QStringLiteral("Model Formula");
    static inline const QString kUncompiled = QStringLiteral("Uncompiled");

    TfrmModelFormulaView(TfrmKARUMDIParent& frame, TFormulaCompileOutcome& outcome);
    ~TfrmModelFormulaView() override;

    TOMEModel* Model() const { return model_; }
    TOMEAbstractObject* Subject() const override;
    void SetSubject(TOMEAbstractObject* subject) override;

    // Shows the model's compile messages and brings the status bar up to date.
    void ShowCompileState();
    // Puts the caret where compile message `index` points; an index without
    // a recorded position is ignored.
    void GoToMessage(int index);

    TFormulaEditor& Editor() const { return *theCompilerBox; }
    QListWidget& ErrorList() const { return *theErrorListBox; }
    TVidaDLexer& Lexer() const { return *theHighlighter; }
    QString StatusText(int panel) const;
    QAction* CompileAction() const { return ActnCompile; }
    QAction* InsertVariableAction() const { return ActnInsertVariable; }
    QAction* InsertFunctionAction() const { return ActnInsertFunction; }
    QAction* ShowCompilerOutputAction() const { return ActnShowCompilerOutput; }
    QAction* ShowModelSymbolsAction() const { return ActnShowModelSymbols; }

    // --- View operations -----------------------------------------------------
    bool EditCopy(bool queryOnly) override;
    bool EditCut(bool queryOnly) override;
    bool EditPaste(bool queryOnly) override;
    bool EditFind(bool queryOnly) override;
    bool EditFindNext(bool queryOnly) override;
    bool EditReplace(bool queryOnly) override;
    bool FilePrint(bool queryOnly) override;
    bool FilePrintPreview(bool queryOnly) override;
    // Every change of the text reaches the model as it is made.
    void CommitEdits() override {}
    void SaveToDesktop(DesktopWriter& writer) override;
    bool LoadFromDesktop(DesktopReader& reader) override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void PreparePopup() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void ShowModel(TOMEModel* model);
    void LoadFormulaText();
    void UpdateCaption();
    void UpdateStatus();
    void UpdateInsertMode();
    void UpdateActions();
    void UpdateReadOnly();
    void StoreFormula();
    void Unregister();

    // Command handlers.
    void ExecuteCompileAction();
    void ExecuteInsertVariableAction();
    void ExecuteInsertFunctionAction();
    void ExecuteShowCompilerOutputAction();
    void ExecuteShowModelSymbolsAction();
    void ExecuteOptimisationAction();
    void ExecuteOptionsAction();
    void InsertChoice(const QString& caption, const QString& groupCaption, const QStringList& names);

    // Find and replace.
    TfrmFormulaFindDlg& FindDialog();
    void StartSearch(bool replacing);
    void FindNext();
    void ReportNotFound();

    TfrmKARUMDIParent& frame_;
    TFormulaCompileOutcome& outcome_;
    TOMEModel* model_ = nullptr;
    // Set while the view itself puts text into the editor or the model.
    bool loading_ = false;
    bool storing_ = false;

    TFormulaEditor* theCompilerBox;
    TVidaDLexer* theHighlighter;
    QListWidget* theErrorListBox;
    QStatusBar* StatusBar;
    std::array<QLabel*, 3> statusPanels_{};
    QMenu* thePopUpMenu;
    QAction* ActnCompile = nullptr;
    QAction* ActnInsertVariable = nullptr;
    QAction* ActnInsertFunction = nullptr;
    QAction* ActnShowCompilerOutput = nullptr;
    QAction* ActnShowModelSymbols = nullptr;
    QAction* ActnOptimisation = nullptr;
    QAction* ActnOptions = nullptr;

    FormulaSearch search_;
    QPointer<TfrmFormulaFindDlg> findDialog_;
};

}  // namespace dorirav
