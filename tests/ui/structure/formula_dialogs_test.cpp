// The dialogs around the formula editor: choosing a name to insert, the
// autolinking dialog after a compile, and the compiler's satellite views.
#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <functional>

#include "formula_fixture.h"
#include "frame_test_registry.h"
#include "ui/structure/autolink_dialog.h"
#include "compiler/symbol_table.h"
#include "ui/structure/compiler_output_view.h"
#include "ui/structure/formula_compile_outcome.h"
#include "ui/structure/formula_editor.h"
#include "ui/structure/model_information_dialog.h"
#include "ui/structure/model_symbols_view.h"
#include "ui/structure/symbol_selection_dialog.h"

namespace dorirav::testing {

namespace {

// While it lives, answers every modal dialog that comes up with `answer`,
// which must close the dialog.
class DialogAnswerer {
public:
    // Polls every 5 ms from the event loop, which keeps running inside the modal exec() of the
    // code under test, so the answer runs while that call is still blocked. The lambda captures
    // this, so the object must stay where it was built for as long as the timer runs. Destroying
    // it stops the timer with it.
    explicit DialogAnswerer(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Skips ticks with no modal dialog, or with one that is hidden but not yet torn down,
            // so a closed dialog is not answered again.
            if (dialog == nullptr || !dialog->isVisible()) return;
            // Counted before the answer runs, so a dialog that the answer fails to close is
            // counted again on every later tick.
            ++answered;
            answer_(*dialog);
        });
        timer_.start(5);
    }

    // Number of times the answer has run; a test can read it to check that a dialog came up at
    // all.
    int answered = 0;

private:
    std::function<void(QDialog&)> answer_;
    QTimer timer_;
};

// Exact, case-sensitive text match. Returns the first of several equal rows, or null when none
// matches.
QListWidgetItem* FindItem(QListWidget& list, const QString& text) {
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
}

// Linear search over the class's own templates by exact name. The first match wins, and null means
// absent.
TOMEDataTemp* FindTemplate(const TOMEClass& owner, const std::string& name) {
    for (TOMEDataTemp* dataTemp : owner.DataTemplates)
        if (dataTemp->Name == name) return dataTemp;
    return nullptr;
}

// Same lookup over the model's symbol list, which the tests read after a compile.
const TOMESymbol* FindSymbol(const TOMEModel& model, const std::string& name) {
    for (const TOMESymbol* symbol : model.Symbols)
        if (symbol->Name == name) return symbol;
    return nullptr;
}

}  // namespace

// Each slot builds its own frame and objects, so no state carries over from one test to the next.
class FormulaDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // OK stays disabled and SelectedText stays empty until a row is current. Row 2 of the function
    // list is "single()", so choosing it both enables OK and sets the text.
    void selectionNeedsAChoiceBeforeOk() {
        TfrmVarFnSelectDlg dialog;
        dialog.Prepare(QStringLiteral("Select a function..."), QStringLiteral("Functions"), FormulaFunctionNames());
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("btnOK"));
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbItems"));
        QVERIFY(!ok->isEnabled());
        QCOMPARE(dialog.SelectedText(), QString());

        list->setCurrentRow(2);
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog.SelectedText(), QStringLiteral("single()"));

        // Prepared again, the dialog starts without a choice.
        dialog.Prepare(QStringLiteral("Select a variable..."), QStringLiteral("Variables"), {QStringLiteral("Rain")});
        // Preparing again clears the current row, so OK is disabled again and the new title
        // replaces the old one.
        QVERIFY(!ok->isEnabled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Select a variable..."));
    }

    void functionListOffersOnlySpellingsThatCompile() {
        const QStringList& names = FormulaFunctionNames();
        // Pins the list at 65 names. Call spellings carry "()", DayOfMonth appears only bare, and
        // ShowError is left out altogether.
        QCOMPARE(names.size(), 65);
        QVERIFY(names.contains(QStringLiteral("ShowMessage()")));
        QVERIFY(names.contains(QStringLiteral("DayOfMonth")));
        QVERIFY(!names.contains(QStringLiteral("ShowError()")));
        QVERIFY(!names.contains(QStringLiteral("DayOfMonth()")));
    }

    void insertVariableListsClassThenGlobalTemplatesAndInsertsAtTheCaret() {
        FormulaFrame frame;
        TOMEClass* bucket = frame.AddClass("Bucket");
        frame.AddTemplate(bucket, "Rain");
        frame.AddTemplate(frame.Manager().GetGlobalClass(), "_Season");
        TOMEModel* model = frame.AddModel(bucket, "Drain", "x = ;");
        TfrmModelFormulaView* view = frame.Open(*model);
        // Zero-based column 4 is just after "x = ", so the inserted name lands before the
        // semicolon.
        view->Editor().setCursorPosition(0, 4);

        QStringList offered;
        // The answerer must exist before the action fires, because trigger() does not return until
        // the dialog is closed.
        const DialogAnswerer answerer([&offered](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lbItems"));
            for (int row = 0; row < list->count(); ++row) offered.append(list->item(row)->text());
            list->setCurrentRow(0);
            dialog.accept();
        });
        view->InsertVariableAction()->trigger();
        // Templates of the model's own class come first, then those of the global class.
        QCOMPARE(offered, (QStringList{QStringLiteral("Rain"), QStringLiteral("_Season")}));
        QCOMPARE(model->Formula, std::string("x = Rain;"));
        // CaretColumn is one-based. The caret starts at zero-based 4 and "Rain" adds four
        // characters, giving zero-based 8, shown as 9.
        QCOMPARE(view->Editor().CaretColumn(), 9);
    }

    // Three rows: OK with the unused template ticked, OK with it left unticked, and Cancel.
    void autolinkingBindsSymbolsAndKeepsOrDeletesTemplates_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("tickUnused");
        QTest::newRow("ok, unused ticked") << true << true;
        QTest::newRow("ok, unused left unticked") << true << false;
        QTest::newRow("cancel") << false << true;
    }

    void autolinkingBindsSymbolsAndKeepsOrDeletesTemplates() {
        // Both columns come from the current data row, so the body runs once per row with a fresh
        // frame.
        QFETCH(bool, confirm);
        QFETCH(bool, tickUnused);
        FormulaFrame frame;
        TOMEClass* bucket = frame.AddClass("Bucket");
        TOMEDataTemp* rain = frame.AddTemplate(bucket, "Rain");
        frame.AddTemplate(bucket, "Unused");
        TOMEModel* model = frame.AddModel(bucket, "Drain", kGoodFormula);

        QString symbolsCaption;
        QString templatesCaption;
        const DialogAnswerer answerer([&](QDialog& dialog) {
            // Only the autolink dialog is expected during this compile, so the cast takes any
            // modal dialog seen here to be that one.
            auto& autoLink = static_cast<TfrmDataTemplateAutoLinkDlg&>(dialog);
            symbolsCaption = autoLink.SymbolsCaption();
            templatesCaption = autoLink.TemplatesCaption();
            QListWidget& list = autoLink.ItemList();
            QListWidgetItem* flow = FindItem(list, QStringLiteral("Flow"));
            QListWidgetItem* unused = FindItem(list, QStringLiteral("Unused"));
            QVERIFY(flow != nullptr && unused != nullptr && FindItem(list, QStringLiteral("Rain")) != nullptr);
            // Bold marks a symbol of the compiled formula. Flow is such a symbol and comes ticked
            // and locked, while Unused is a template with no symbol and starts unticked.
            QVERIFY(flow->font().bold() && !unused->font().bold());
            QCOMPARE(flow->checkState(), Qt::Checked);
            QVERIFY(!(flow->flags() & Qt::ItemIsUserCheckable));
            QCOMPARE(unused->checkState(), Qt::Unchecked);
            if (tickUnused) unused->setCheckState(Qt::Checked);
            confirm ? dialog.accept() : dialog.reject();
        });
        // An interactive compile brings up the autolink dialog, and the answerer handles it before
        // CompileModel returns.
        frame.Manager().CompileModel(model, kCompileInteractive);

        QCOMPARE(symbolsCaption, QStringLiteral("Bold items are symbols in the \"Drain\" model."));
        QCOMPARE(templatesCaption, QStringLiteral("Unbolded items are data templates in the \"Bucket\" class which "
                                                  "are not referenced in this model."));
        const TOMESymbol* flowSymbol = FindSymbol(*model, "Flow");
        QVERIFY(flowSymbol != nullptr);
        // On OK the Rain symbol is bound to the existing Rain template; on Cancel it stays
        // unbound.
        QCOMPARE(FindSymbol(*model, "Rain")->DataTemplate, confirm ? rain : nullptr);
        QCOMPARE(flowSymbol->DataTemplate != nullptr, confirm);
        // Flow has no template before the compile, so OK creates one and binds it, while Cancel
        // creates nothing.
        QCOMPARE(FindTemplate(*bucket, "Flow") != nullptr, confirm);
        // A ticked unused template is kept, and on OK an unticked one is deleted, so row two ends
        // without Unused. Cancel keeps everything.
        QCOMPARE(FindTemplate(*bucket, "Unused") != nullptr, !confirm || tickUnused);
        QVERIFY(frame.host.unexpected.empty());
    }

    // Broken fails to parse, so it gets no autolink dialog, while One and Two each get one.
    void compileAllShowsAutolinkingAfterEachSuccessfulModel() {
        FormulaFrame frame;
        TOMEClass* bucket = frame.AddClass("Bucket");
        frame.AddModel(bucket, "One", kGoodFormula);
        frame.AddModel(bucket, "Broken", "function Main( {");
        frame.AddModel(bucket, "Two", kGoodFormula);

        QStringList linked;
        const DialogAnswerer answerer([&](QDialog& dialog) {
            linked.append(static_cast<TfrmDataTemplateAutoLinkDlg&>(dialog).SymbolsCaption());
            // Rejecting each dialog still lets the compile-all run go on to the next model.
            dialog.reject();
        });
        frame.window.Action(Command::RunCompileAll)->trigger();
        QVERIFY(linked.contains(QStringLiteral("Bold items are symbols in the \"One\" model.")));
        QVERIFY(linked.contains(QStringLiteral("Bold items are symbols in the \"Two\" model.")));
        QVERIFY(!linked.contains(QStringLiteral("Bold items are symbols in the \"Broken\" model.")));
        // The failed model's formula view opened to show its messages.
        const TOMEMainModelList& models = frame.Manager().GetFileAccess().Models;
        // Broken is the middle one of the three models added last, so it sits one before the end
        // of the main list.
        TOMEModel* broken = models.ItemAt(models.Count() - 2);
        QVERIFY(broken->FormulaView != nullptr);
    }

    void satelliteViewsShowTheLatestCompileAndCloseWithTheirFormulaView() {
        FormulaFrame frame;
        TOMEModel* model = frame.AddModel(frame.AddClass("Bucket"), "Drain",
                                          "function Twice(v)\r\n{\r\n  return v * 2;\r\n}\r\n" + kGoodFormula);
        TfrmModelFormulaView* view = frame.Open(*model);
        // A batch compile shows no autolink dialog, so no answerer is needed here.
        frame.Manager().CompileModel(model, kCompileBatch);
        QVERIFY(model->IsCompiled());

        view->ShowModelSymbolsAction()->trigger();
        // The symbols view is looked up by kind and model, so it belongs to this model.
        auto* symbols = qobject_cast<TfrmModelSymbolsView*>(frame.window.FindView(view_kind::ModelSymbols, model));
        QVERIFY(symbols != nullptr);
        const QTableWidget& grid = *symbols->Grid();
        QCOMPARE(grid.columnCount(), 5);
        QCOMPARE(grid.horizontalHeaderItem(4)->text(), QStringLiteral("Address"));
        QStringList names;
        for (int row = 0; row < grid.rowCount(); ++row) names.append(grid.item(row, 0)->text());
        QVERIFY(names.contains(QStringLiteral("Twice")) && names.contains(QStringLiteral("Rain")));

        view->ShowCompilerOutputAction()->trigger();
        // The compiler output view is found by kind alone, with no model attached.
        auto* output = qobject_cast<TfrmCompilerOutputView*>(frame.window.FindViewByKind(view_kind::CompilerOutput));
        QVERIFY(output != nullptr);
        QVERIFY(output->OutputList()->count() > 0);
        // The test expects the compiler banner as the last row of the output list.
        QCOMPARE(output->OutputList()->item(output->OutputList()->count() - 1)->text(),
                 QStringLiteral("VidaD Compiler V1.5"));

        // A new compile refreshes the open views.
        model->SetFormula("function Main()\r\n{\r\n  return 0;\r\n}\r\n");
        // The new formula no longer uses Rain, so the symbols view that is already open must drop
        // that row without being reopened.
        frame.Manager().CompileModel(model, kCompileBatch);
        QVERIFY(symbols->Grid()->findItems(QStringLiteral("Rain"), Qt::MatchExactly).isEmpty());

        // A QPointer turns null when its widget is destroyed, which lets the test see the
        // satellite views go away without touching freed memory.
        const QPointer<TfrmKARUMDIChild> symbolsAlive(symbols);
        const QPointer<TfrmKARUMDIChild> outputAlive(output);
        view->close();
        // Closed views are deleted later, so deferred deletions are flushed before the pointers
        // are checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!symbolsAlive && !outputAlive);
        // Closing the formula view also clears the model's back pointer to it.
        QCOMPARE(model->FormulaView, nullptr);
    }

    void modelInformationGroupsSymbolsByWhatTheyBecome() {
        // Fields are given by position. The trailing value fields are set only on ##CONST1, whose
        // 2.5 shows up in its tree label.
        std::vector<CompiledSymbol> symbols(6);
        symbols[0] = {"Twice", symbol_flag::Function, SymbolOwner::Function, "Twice", 0, 0.0, 0};
        symbols[1] = {"v", symbol_flag::Parameter, SymbolOwner::Function, "Twice", 8, 0.0, 0};
        symbols[2] = {"Rain", symbol_flag::Global, SymbolOwner::Model, "", 320, 0.0, 0};
        symbols[3] = {"_Season", symbol_flag::Global, SymbolOwner::Model, "", 324, 0.0, 0};
        symbols[4] = {"##CONST1", symbol_flag::Global, SymbolOwner::Model, "", 328, 2.5, 259};
        symbols[5] = {"##fnAssign", symbol_flag::Function, SymbolOwner::Model, "", 0, 0.0, 0};
        TfrmModelInformationDlg dialog;
        dialog.Build(symbols);

        QTreeWidgetItem* root = dialog.Tree().topLevelItem(0);
        QCOMPARE(root->text(0), TfrmModelInformationDlg::kRootText);
        const auto children = [](QTreeWidgetItem* node) {
            QStringList texts;
            for (int index = 0; index < node->childCount(); ++index) texts.append(node->child(index)->text(0));
            return texts;
        };
        // The root's groups are every symbol, model globals, project globals, then one node per
        // function named after it.
        QCOMPARE(children(root), (QStringList{"All symbols", "Model globals", "Project globals", "Twice function"}));
        // Functions and names starting with "##" are left out of All symbols, while the parameter
        // v and both globals remain.
        QCOMPARE(children(root->child(0)), (QStringList{"v", "Rain", "_Season"}));
        // The test expects Rain under model globals and _Season under project globals. The
        // constant is shown with its value, and ##fnAssign appears in no group.
        QCOMPARE(children(root->child(1)), (QStringList{"Rain", "##CONST1 = 2.5"}));
        QCOMPARE(children(root->child(2)), (QStringList{"_Season"}));
        QCOMPARE(children(root->child(3)), (QStringList{"v"}));
        // Model globals are drawn in blue.
        QCOMPARE(root->child(1)->child(0)->foreground(0).color(), QColor(Qt::blue));
        QVERIFY(root->child(3)->isExpanded());
    }
};

namespace {
// Built during static initialization, so the registration is in place before any test runs.
const RegisterFrameTest<FormulaDialogsTest> registration;
}

}  // namespace dorirav::testing

#include "formula_dialogs_test.moc"
