// The class information tree and the data template list: how they are
// built, how they follow changes to the project, the list's sorting, and
// both views' desktop records.
#include <QHeaderView>
#include <QMdiArea>
#include <QTableWidget>

#include "frame_test_registry.h"
#include "item_commands_fixture.h"
#include "ui/structure/class_information_tree.h"
#include "ui/structure/class_information_view.h"
#include "ui/structure/data_template_list_view.h"

namespace dorirav::testing {

namespace {

// The texts of a node's direct children in display order; a null node gives an empty list, so a
// missing node fails the comparison instead of crashing it.
QStringList ChildTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    if (node == nullptr) return texts;
    for (int i = 0; i < node->childCount(); ++i) texts << node->child(i)->text(0);
    return texts;
}

// The first direct child whose column-0 text matches exactly, or null when there is none or node
// is null.
QTreeWidgetItem* ChildNamed(const QTreeWidgetItem* node, const QString& text) {
    for (int i = 0; node != nullptr && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == text) return node->child(i);
    return nullptr;
}

// Reads a column top to bottom as shown, so after a header click it gives the sorted order.
QStringList Column(const QTableWidget& table, int column) {
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) texts << table.item(row, column)->text();
    return texts;
}

void ClickHeader(QTableWidget& table, int column) {
    QHeaderView* header = table.horizontalHeader();
    // The click lands in the middle of the section; sectionViewportPosition counts any horizontal
    // scroll, so it hits the same section the user would.
    const int middle = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle, header->height() / 2));
}

}  // namespace

// Each slot builds its own StructureFrame project and opens the views through the window.
class ClassInformationTest : public QObject {
    Q_OBJECT

private slots:
    void treeShowsClassesTemplatesModelsAndSymbols() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEDataTemp* level = frame.AddTemplate(*tanks, "level", datatype::Local);
        frame.AddTemplate(*tanks, "Inflow", datatype::Input);
        frame.AddTemplate(*tanks, "area", datatype::Input);
        TOMEModel* fill = frame.AddModel(*tanks, "Fill");
        auto* symbol = new TOMESymbol;
        symbol->SetName("Lvl");
        symbol->SetClass(tanks);
        symbol->SetModel(fill);
        symbol->SetDataTemplate(level);
        // The symbol Lvl joins model Fill to template level, which makes the model node list a
        // symbol entry.
        frame.Manager().AddSymbol(symbol);

        auto* view = static_cast<TfrmClassInformationView*>(frame.window.OpenView(view_kind::ClassInformation));
        QVERIFY(view != nullptr);
        TClassTree& tree = view->Tree();
        QCOMPARE(tree.topLevelItem(0)->text(0), QStringLiteral("Classes"));
        QTreeWidgetItem* classNode = tree.ClassNode(tanks);
        QVERIFY(classNode != nullptr);
        // Templates always come before models under a class node, so tests reach them as child(0)
        // and child(1).
        QCOMPARE(ChildTexts(classNode), (QStringList{"Data Templates", "Models"}));
        // Names are sorted without regard to case: a case-sensitive sort would put Inflow before
        // area.
        QCOMPARE(ChildTexts(classNode->child(0)),
                 (QStringList{"area - Input", "Inflow - Input", "level - Local"}));
        QTreeWidgetItem* modelNode = ChildNamed(classNode->child(1), QStringLiteral("Fill"));
        QCOMPARE(ChildTexts(modelNode), QStringList{"Lvl -> level - Local"});
        // The hint is a list of label lines split by \r.
        QCOMPARE(TClassTree::HintOf(classNode->child(0)->child(0)),
                 QStringLiteral("Data template: area\rModel symbol: area\rType: Input\rClass: Tanks"));

        // The symbol follows its template's renaming.
        level->SetDisplayName("Depth");
        // The renamed node keeps its place and is not re-sorted, so Depth stays after Inflow.
        QCOMPARE(ChildTexts(classNode->child(0)),
                 (QStringList{"area - Input", "Inflow - Input", "Depth - Local"}));
        QCOMPARE(ChildTexts(modelNode), QStringList{"Lvl -> Depth - Local"});
        frame.Manager().DeleteDataTemp(level);
        // With its template deleted, the symbol node shows only its own name, without the arrow
        // part.
        QCOMPARE(ChildTexts(modelNode), QStringList{"Lvl"});
    }

    void treeFollowsAddsRenamesAndDeletes() {
        StructureFrame frame;
        frame.AddClass("Tanks");
        auto* view = static_cast<TfrmClassInformationView*>(frame.window.OpenView(view_kind::ClassInformation));
        TClassTree& tree = view->Tree();
        QTreeWidgetItem* root = tree.topLevelItem(0);
        // Every class except the one user class, Tanks, is counted as predefined.
        const int predefined = frame.Project().Classes.Count() - 1;

        TOMEClass* pumps = frame.AddClass("Pumps");
        QTreeWidgetItem* pumpNode = tree.ClassNode(pumps);
        QVERIFY(pumpNode != nullptr);
        // After the user classes, before the predefined ones.
        QCOMPARE(root->indexOfChild(pumpNode), 1);
        QCOMPARE(root->childCount(), 2 + predefined);
        pumps->SetName("Pumps and valves");
        QCOMPARE(pumpNode->text(0), QStringLiteral("Pumps and valves"));

        TOMEModel* run = frame.AddModel(*pumps, "Run");
        TOMEDataTemp* speed = frame.AddTemplate(*pumps, "Speed", datatype::Input);
        // Models stay in child(1) and templates in child(0), even though the model was added
        // first.
        QCOMPARE(ChildTexts(pumpNode->child(1)), QStringList{"Run"});
        QCOMPARE(ChildTexts(pumpNode->child(0)), QStringList{"Speed - Input"});
        run->SetName("Start");
        QCOMPARE(ChildTexts(pumpNode->child(1)), QStringList{"Start"});

        tree.setCurrentItem(pumpNode->child(0)->child(0));
        frame.Manager().DeleteDataTemp(speed);
        QCOMPARE(pumpNode->child(0)->childCount(), 0);
        // Deleting the selected template moves the selection to its parent group node.
        QCOMPARE(tree.currentItem(), pumpNode->child(0));
        frame.Manager().DeleteModel(run);
        QCOMPARE(pumpNode->child(1)->childCount(), 0);
        frame.Manager().DeleteClass(pumps);
        QVERIFY(tree.ClassNode(pumps) == nullptr);
        // The deleted class's node is gone and the count is back to one user class plus the
        // predefined ones.
        QCOMPARE(root->childCount(), 1 + predefined);
    }

    void popupCommandsFollowTheSelection() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        frame.AddModel(*tanks, "Fill");
        auto* view = static_cast<TfrmClassInformationView*>(frame.window.OpenView(view_kind::ClassInformation));
        TClassTree& tree = view->Tree();
        QTreeWidgetItem* classNode = tree.ClassNode(tanks);
        // For each node, the set of popup commands that must be enabled when it is selected; every
        // other command in the list must be disabled.
        const std::vector<std::pair<QTreeWidgetItem*, QStringList>> cases = {
            {tree.topLevelItem(0), {"Add &class...", "Add class &wizard..."}},
            {classNode, {"Edit c&lass...", "Delete cl&ass"}},
            {classNode->child(0), {"Add &data template..."}},
            {classNode->child(1), {"Add &model..."}},
            {classNode->child(1)->child(0), {"Clone m&odel", "Edit mo&del...", "Delete mod&el", "Edit model &formula"}},
        };
        // Captions keep their & mnemonics because CommandAction finds actions by the exact
        // caption.
        const QStringList commands = {"Add &class...", "Add class &wizard...", "Edit c&lass...", "Delete cl&ass",
                                      "Add &model...", "Clone m&odel", "Edit mo&del...", "Delete mod&el",
                                      "Edit model &formula", "Add &data template...", "Edit d&ata template...",
                                      "Delete da&ta template"};
        for (const auto& [node, enabled] : cases) {
            tree.setCurrentItem(node);
            // PreparePopup sets command states from the current item, so it must follow each
            // setCurrentItem.
            view->PreparePopup();
            for (const QString& caption : commands) {
                QAction* action = view->CommandAction(caption);
                QVERIFY2(action != nullptr, qPrintable(caption));
                QVERIFY2(action->isEnabled() == enabled.contains(caption), qPrintable(node->text(0) + ": " + caption));
            }
        }
    }

    void deleteKeyDeletesTheSelectedItemAfterAsking() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        frame.AddTemplate(*tanks, "Level", datatype::Output);
        auto* view = static_cast<TfrmClassInformationView*>(frame.window.OpenView(view_kind::ClassInformation));
        TClassTree& tree = view->Tree();
        QTreeWidgetItem* templates = tree.ClassNode(tanks)->child(0);
        tree.setCurrentItem(templates->child(0));
        frame.host.QueueAnswer(MessageAnswer::Yes);
        QTest::keyClick(&tree, Qt::Key_Delete);
        // The confirmation quotes the template the way the tree shows it, as name and type.
        QCOMPARE(frame.host.messages.back(),
                 std::string("Are you sure you want to delete the \"Level - Output\" data template?"));
        QCOMPARE(tanks->DataTemplates.Count(), 0);
        QCOMPARE(templates->childCount(), 0);
        QVERIFY(frame.host.AllAnswersUsed());
    }

    void dataTemplateListFollowsChangesAndSorts() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEClass* pumps = frame.AddClass("Pumps");
        frame.AddTemplate(*tanks, "Level", datatype::Output);
        TOMEDataTemp* speed = frame.AddTemplate(*pumps, "Speed", datatype::Input);
        auto* view = static_cast<TfrmDataTemplateListView*>(frame.window.OpenView(view_kind::DataTemplateList));
        QVERIFY(view != nullptr);
        // A fixed size lays out the header sections so that ClickHeader hits the column it aims
        // at.
        view->setGeometry(0, 0, 700, 300);
        QTableWidget& table = view->Table();
        // Predefined templates are all except the two added above, Level and Speed.
        const int predefined = frame.Project().DataTemps.Count() - 2;
        QCOMPARE(table.rowCount(), frame.Project().DataTemps.Count());
        // The row is looked up because the row order is not fixed; the columns are display name,
        // class, name and type.
        const int speedRow = view->RowOf(speed);
        QCOMPARE(table.item(speedRow, 1)->text(), QStringLiteral("Pumps"));
        QCOMPARE(table.item(speedRow, 2)->text(), QStringLiteral("Speed"));
        QCOMPARE(table.item(speedRow, 3)->text(), QStringLiteral("Input"));

        speed->SetDisplayName("Pump speed");
        QCOMPARE(table.item(view->RowOf(speed), 0)->text(), QStringLiteral("Pump speed"));
        TOMEDataTemp* volume = frame.AddTemplate(*tanks, "Volume", datatype::Local);
        QCOMPARE(table.rowCount(), predefined + 3);
        frame.Manager().DeleteDataTemp(volume);
        QCOMPARE(table.rowCount(), predefined + 2);
        // RowOf gives -1 for a template that is no longer listed.
        QCOMPARE(view->RowOf(volume), -1);

        // The first click sorts by class ascending, and a second click on the same header reverses
        // it.
        ClickHeader(table, 1);
        QStringList classes = Column(table, 1);
        QStringList ascending = classes;
        std::sort(ascending.begin(), ascending.end());
        QCOMPARE(classes, ascending);
        ClickHeader(table, 1);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(Column(table, 1), descending);
        // A new row takes its place in the chosen order.
        frame.AddTemplate(*pumps, "Power", datatype::Output);
        QCOMPARE(Column(table, 1).indexOf(QStringLiteral("Pumps")), descending.indexOf(QStringLiteral("Pumps")));
    }

    void bothViewsComeBackFromTheDesktop() {
        StructureFrame frame;
        // These geometries are what the desktop record must restore.
        frame.window.OpenView(view_kind::ClassInformation)->setGeometry(10, 20, 300, 200);
        frame.window.OpenView(view_kind::DataTemplateList)->setGeometry(40, 30, 350, 150);
        frame.window.SaveDesktop();
        frame.window.CloseAllViews();
        QVERIFY(frame.window.Views().empty());

        // As after opening a project: the restored views are built by the
        // refresh that follows.
        frame.window.LoadDesktop();
        frame.window.BroadcastChange(kind::Refresh, nullptr);
        TfrmKARUMDIChild* classes = frame.window.FindViewByKind(view_kind::ClassInformation);
        TfrmKARUMDIChild* templates = frame.window.FindViewByKind(view_kind::DataTemplateList);
        QVERIFY(classes != nullptr && templates != nullptr);
        // Each restored view gets back the normal placement it had when saved.
        QCOMPARE(classes->Placement().normal, (DesktopRect{10, 20, 300, 200}));
        QCOMPARE(templates->Placement().normal, (DesktopRect{40, 30, 350, 150}));
        // The restored tree has its single Classes root, and the list has a row for every
        // template.
        QVERIFY(static_cast<TfrmClassInformationView*>(classes)->Tree().topLevelItemCount() == 1);
        QCOMPARE(static_cast<TfrmDataTemplateListView*>(templates)->Table().rowCount(),
                 frame.Project().DataTemps.Count());
        QVERIFY(frame.host.unexpected.empty());
    }
};

namespace {
// This static object registers the test class with the frame test runner when the program starts.
const RegisterFrameTest<ClassInformationTest> registerClassInformationTest;
}  // namespace

}  // namespace dorirav::testing

#include "class_information_test.moc"
