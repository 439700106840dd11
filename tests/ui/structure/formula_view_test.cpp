// The model formula view: editing into the model, the compiled state in the
// status bar, compile messages that lead to their place, read-only models of
// the predefined classes, the desktop record and the model going away.
#include <QListWidget>
#include <QtTest>

#include "formula_fixture.h"
#include "frame_test_registry.h"
#include "ui/frame/desktop_stream.h"
#include "ui/structure/formula_editor.h"

namespace dorirav::testing {

namespace {

// Index of the status bar panel that shows the compiled state. Panel 0 shows the caret as "line:
// column".
constexpr int kCompiledPanel = 1;

// Parses, but the third line holds a character the language does not know.
const std::string kBadFormula = "function Main()\r\n{\r\n  x = 1 $ 2;\r\n  return 0;\r\n}\r\n";

// Clicks the centre of the row inside the viewport, so the list reacts as it would to a real mouse
// press rather than to a programmatic row change.
void ClickRow(QListWidget& list, int row) {
    const QRect rect = list.visualItemRect(list.item(row));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, rect.center());
}

}  // namespace

// Each slot builds its own frame, so no views or models carry over from one test to the next.
class FormulaViewTest : public QObject {
    Q_OBJECT

private slots:
    void typingStoresTheFormulaAndShowsUncompiledAtOnce() {
        FormulaFrame frame;
        TOMEModel* model = frame.AddModel(frame.AddClass("Bucket"), "Drain", kGoodFormula);
        TfrmModelFormulaView* view = frame.Open(*model);
        QVERIFY(view != nullptr);
        QCOMPARE(view->windowTitle(), QStringLiteral("Model Formula - Drain"));
        // A freshly added model has never been compiled.
        QCOMPARE(view->StatusText(kCompiledPanel), QStringLiteral("Uncompiled"));

        frame.Manager().CompileModel(model, kCompileBatch);
        QVERIFY(model->IsCompiled());
        // After a successful compile the panel is blank rather than saying it is compiled.
        QCOMPARE(view->StatusText(kCompiledPanel), QString());

        view->Editor().setFocus();
        QTest::keyClicks(&view->Editor(), "z");
        // One keystroke is enough: the edit reaches the model at once and drops its compiled
        // state.
        QVERIFY(!model->IsCompiled());
        QCOMPARE(view->StatusText(kCompiledPanel), QStringLiteral("Uncompiled"));
        QCOMPARE(QString::fromStdString(model->Formula), view->Editor().text());
        QVERIFY(model->Formula.starts_with("z"));
        QCOMPARE(view->StatusText(0), QStringLiteral("1: 2"));
    }

    void clickingACompileMessagePutsTheCaretOnItsPlace() {
        FormulaFrame frame;
        TOMEModel* model = frame.AddModel(frame.AddClass("Bucket"), "Drain", kBadFormula);
        TfrmModelFormulaView* view = frame.Open(*model);
        // Compiling through the view's action fills its message list from the model's compile
        // state.
        view->CompileAction()->trigger();

        QVERIFY(!model->IsCompiled());
        const TModelCompileState& state = model->CompileState;
        QVERIFY(!state.ErrorLines.empty());
        QCOMPARE(view->ErrorList().count(), static_cast<int>(state.ErrorTexts.size()));
        QCOMPARE(view->ErrorList().item(0)->text(), QString::fromStdString(state.ErrorTexts[0]));
        // kBadFormula's stray character is on its third line, so the first error points there.
        QCOMPARE(state.ErrorLines[0], 3);

        view->Editor().setCursorPosition(0, 0);
        ClickRow(view->ErrorList(), 0);
        // Clicking the message moves the caret to the stored line and column and makes the view
        // the active one.
        QCOMPARE(view->Editor().CaretLine(), state.ErrorLines[0]);
        QCOMPARE(view->Editor().CaretColumn(), state.ErrorColumns[0]);
        QCOMPARE(frame.window.ActiveView(), view);
        QVERIFY(frame.host.unexpected.empty());
    }

    void messagePositionsOutsideTheTextOrListsAreSafe() {
        FormulaFrame frame;
        TOMEModel* model = frame.AddModel(frame.AddClass("Bucket"), "Drain", "x = 1;");
        TfrmModelFormulaView* view = frame.Open(*model);
        // There are two texts but only one line and one column. The second message has no
        // position, and the first points past the text.
        model->CompileState.ErrorTexts = {"far away", "no position"};
        model->CompileState.ErrorLines = {40};
        model->CompileState.ErrorColumns = {99};
        // Refreshes the message list from the state filled in by hand, without compiling.
        view->ShowCompileState();

        view->GoToMessage(0);
        QCOMPARE(view->Editor().CaretLine(), 1);
        QCOMPARE(view->Editor().CaretColumn(), 7);
        view->Editor().setCursorPosition(0, 2);
        view->GoToMessage(1);
        view->GoToMessage(-1);
        // A message with no position and a negative index both leave the caret at zero-based
        // column 2, shown as 3.
        QCOMPARE(view->Editor().CaretColumn(), 3);
    }

    void modelsOfThePredefinedClassesOpenReadOnly() {
        FormulaFrame frame;
        TOMEClass* delay = frame.Manager().GetDelayClass();
        // The test expects a new project's delay class to exist and to hold at least one model
        // already.
        QVERIFY(delay != nullptr && !delay->Models.Empty());
        TOMEModel* model = delay->Models.ItemAt(0);
        const std::string formula = model->Formula;
        TfrmModelFormulaView* view = frame.Open(*model);

        QVERIFY(view->Editor().isReadOnly());
        QVERIFY(!view->InsertVariableAction()->isEnabled());
        QVERIFY(!view->InsertFunctionAction()->isEnabled());
        // The test expects paste and replace to be unavailable on this read-only model, while copy
        // stays available.
        QVERIFY(!view->EditPaste(true));
        QVERIFY(!view->EditReplace(true));
        QVERIFY(view->EditCopy(true));
        view->Editor().setFocus();
        QTest::keyClicks(&view->Editor(), "zz");
        // Typing into the read-only editor leaves the stored formula unchanged.
        QCOMPARE(model->Formula, formula);
    }

    void desktopRecordKeepsTheModelAndSkipsAMissingOne() {
        FormulaFrame frame;
        TOMEClass* bucket = frame.AddClass("Bucket");
        frame.AddModel(bucket, "First", kGoodFormula);
        TOMEModel* second = frame.AddModel(bucket, "Second", kGoodFormula);
        TfrmModelFormulaView* view = frame.Open(*second);
        view->setGeometry(12, 14, 400, 300);
        frame.window.SaveDesktop();

        // The stored record is the base record followed by the model's index.
        QFile file(QDir(frame.folder.path()).filePath(QStringLiteral("Project.dsk")));
        // Reads back the desktop file that SaveDesktop wrote into the project folder.
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        DesktopReader reader(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // Skips the version and the main window rect that open the file before any view record.
        reader.ReadInt32();
        reader.ReadRect();
        QCOMPARE(reader.ReadInt32(), view_kind::ModelFormula);
        const ViewPlacement placement = ReadPlacement(reader);
        // A formula view record ends with the model's index in the project's model list. Nothing
        // follows it, since this is the only view.
        QCOMPARE(reader.ReadInt32(), second->IndexOf());
        QCOMPARE(reader.Remaining(), std::size_t{0});

        // Reloading must reopen the view on the same model and set it again as the model's formula
        // view.
        frame.window.LoadDesktop();
        auto* restored = qobject_cast<TfrmModelFormulaView*>(frame.window.FindViewByKind(view_kind::ModelFormula));
        QVERIFY(restored != nullptr);
        QCOMPARE(restored->Model(), second);
        QCOMPARE(second->FormulaView, restored);
        QCOMPARE(restored->Editor().text(), QString::fromStdString(kGoodFormula));
        QCOMPARE(restored->Placement().normal, placement.normal);

        // A record naming no model restores nothing, and the next record is
        // still read in full.
        DesktopWriter writer;
        writer.WriteInt32(kDesktopVersion);
        writer.WriteRect(DesktopRect{0, 0, 800, 600});
        // The test expects index 57 to match no model here and index 0 to be the first model. The
        // skipped record's placement must still be read, or the next record would start at the
        // wrong byte.
        for (std::int32_t index : {57, 0}) {
            writer.WriteInt32(view_kind::ModelFormula);
            WritePlacement(writer, placement);
            writer.WriteInt32(index);
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(writer.Bytes().data(), static_cast<qint64>(writer.Bytes().size()));
        file.close();
        frame.window.LoadDesktop();
        // Flushes deferred deletions so that views let go of during the reload are not counted
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<TfrmModelFormulaView*> views;
        for (TfrmKARUMDIChild* child : frame.window.Views())
            if (auto* formula = qobject_cast<TfrmModelFormulaView*>(child)) views.push_back(formula);
        // Only the record with a valid index produced a view.
        QCOMPARE(views.size(), std::size_t{1});
        QCOMPARE(views.front()->Model(), frame.Manager().GetFileAccess().Models.ItemAt(0));
    }

    void findAndReplaceWorkOnTheWholeTextOnce() {
        TFormulaEditor editor;
        // Three case variants of "rain" as whole words, plus "Rainfall" on the second line.
        editor.setText(QStringLiteral("Rain = rain + RAIN;\r\nx = Rainfall;"));
        FormulaSearch search;
        search.text = QStringLiteral("rain");
        search.replacement = QStringLiteral("Rain * rain");

        // Without case, the first match from the top; whole words skip "Rainfall".
        editor.setCursorPosition(0, 0);
        // A case-insensitive search from the top stops on the first "Rain" and selects it.
        QVERIFY(FindNextMatch(editor, search));
        QCOMPARE(editor.selectedText(), QStringLiteral("Rain"));
        search.matchCase = true;
        QVERIFY(FindNextMatch(editor, search));
        // With case on, the search moves past the selected "Rain" to "rain" at zero-based columns
        // 7 to 10. The caret sits after it, at one-based column 12.
        QCOMPARE(editor.CaretColumn(), 12);

        // A replacement that holds the search text is not searched again.
        search.matchCase = false;
        search.wholeWord = true;
        // With whole words on, the three variants are replaced and Rainfall is skipped. The
        // inserted text contains "rain" but is not searched again, so the count stays at 3.
        QCOMPARE(ReplaceAllMatches(editor, search), 3);
        QCOMPARE(editor.text(), QStringLiteral("Rain * rain = Rain * rain + Rain * rain;\r\nx = Rainfall;"));
        // All the replacements form one undo step, so a single undo restores the original text.
        editor.undo();
        QCOMPARE(editor.text(), QStringLiteral("Rain = rain + RAIN;\r\nx = Rainfall;"));

        editor.setReadOnly(true);
        // A read-only editor takes no replacements.
        QCOMPARE(ReplaceAllMatches(editor, search), 0);
        QVERIFY(!ReplaceMatch(editor, search));
    }

    void deletingTheModelClosesItsViews() {
        FormulaFrame frame;
        TOMEModel* model = frame.AddModel(frame.AddClass("Bucket"), "Drain", kGoodFormula);
        // QPointers let the test see the views being destroyed.
        QPointer<TfrmModelFormulaView> view = frame.Open(*model);
        frame.Manager().CompileModel(model, kCompileBatch);
        QPointer<TfrmKARUMDIChild> symbols = frame.window.OpenView(view_kind::ModelSymbols, model);
        QVERIFY(symbols);

        // Deleting the model must close every view tied to it. Their deletion is deferred, hence
        // the flush before the checks.
        frame.Manager().DeleteModel(model);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view);
        QVERIFY(!symbols);
    }
};

namespace {
// Built during static initialization, so the registration is in place before any test runs.
const RegisterFrameTest<FormulaViewTest> registration;
}

}  // namespace dorirav::testing

#include "formula_view_test.moc"
