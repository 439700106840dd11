// The links dialog, the link edit dialog and the links view.
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "frame_test_registry.h"
#include "system_fixture.h"
#include "ui/system/link_edit_dialog.h"
#include "ui/system/links_dialog.h"
#include "ui/system/links_table_model.h"
#include "ui/system/links_view.h"

namespace dorirav::testing {

namespace {

// Adds to the system fixture a factory for the links dialog, owned by the caller.
struct LinksProject : SystemProject {
    std::unique_ptr<TfrmEditLinksDlg> Dialog() {
        return std::make_unique<TfrmEditLinksDlg>(Manager(), host, &window);
    }
};

// Collects every row's text in list order, so a whole list can be compared in one check.
QStringList Entries(const QListWidget& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
    return texts;
}

// Collects one column's display text in the model's current row order, so any sorting shows in the
// result.
QStringList Column(const TLinksTableModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) texts << model.index(row, column).data().toString();
    return texts;
}

}  // namespace

class LinksTest : public QObject {
    Q_OBJECT

private slots:
    // The two siblings A and B each have exactly one output and one input. Preparing the dialog
    // for the pair makes a 100% link at once, listed as "Out - Output -> In - Input (100%)".
    void twoSiblingsWithOneInstanceEachAreLinkedAtOnce() {
        LinksProject project;
        TOMEDObject* a = project.Cell("A");
        TOMEDObject* b = project.Cell("B");
        auto dialog = project.Dialog();
        dialog->Prepare(a, b, nullptr, nullptr, nullptr);
        const std::vector<TOMEDataLink*> links = project.Manager().GetLinksBetween(a, b);
        QCOMPARE(links.size(), std::size_t(1));
        QCOMPARE(links.front()->Percentage, 100);
        QCOMPARE(Entries(*dialog->LinkList()), QStringList{QStringLiteral("Out - Output -> In - Input (100%)")});
        // Opened again, nothing more is made: the link exists.
        dialog->Prepare(a, b, nullptr, nullptr, nullptr);
        QCOMPARE(project.Manager().GetLinksBetween(a, b).size(), std::size_t(1));
    }

    // With no pair given, the source box lists both cells but not the global object, and the first
    // cell, A, becomes the source. Unlike the pair case, no link is made.
    void theSourceSelectorLeavesOutTheGlobalObjectOnly() {
        LinksProject project;
        TOMEDObject* a = project.Cell("A");
        project.Cell("B");
        auto dialog = project.Dialog();
        dialog->Prepare(nullptr, nullptr, nullptr, nullptr, nullptr);
        QStringList names;
        for (int i = 0; i < dialog->SourceBox()->count(); ++i) names << dialog->SourceBox()->itemText(i);
        QCOMPARE(names, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(dialog->SourceObject(), a);
        QVERIFY(project.Manager().GetLinksBetween(a, dialog->DestinationObject()).empty());
    }

    // The relationship buttons depend on where the source sits in the tree.
    void relationshipsFollowTheSourceObject() {
        LinksProject project;
        TOMEDObject* top = project.Cell("Top");
        TOMEDObject* leaf = project.Cell("Leaf", top);
        project.Cell("Other", top);
        auto dialog = project.Dialog();
        // A top-level source has no parent to link to.
        dialog->Prepare(top, nullptr, nullptr, nullptr, nullptr);
        QVERIFY(!dialog->ParentButton()->isEnabled());
        QVERIFY(dialog->ChildButton()->isEnabled());
        dialog->ChildButton()->click();
        // Top's two children, Leaf and Other, become the destination choices.
        QCOMPARE(dialog->DestinationBox()->count(), 2);
        // A childless source has no child to link to.
        dialog->Prepare(leaf, top, nullptr, nullptr, nullptr);
        // Given Leaf and its parent Top, the parent relationship is chosen and Top is the
        // destination. Switching to siblings selects Leaf's only sibling, Other.
        QVERIFY(dialog->ParentButton()->isChecked());
        QVERIFY(!dialog->ChildButton()->isEnabled());
        QCOMPARE(dialog->DestinationObject(), top);
        dialog->SiblingButton()->click();
        QCOMPARE(dialog->DestinationBox()->currentText(), QStringLiteral("Other"));
    }

    // Each row gives text that must be refused: a value above 100, a negative value, letters and a
    // fraction.
    void anInvalidPercentageIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("above 100") << QStringLiteral("101");
        QTest::newRow("negative") << QStringLiteral("-1");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("fraction") << QStringLiteral("12.5");
    }

    // The Spare input template gives every cell two inputs. The final check shows that no link
    // exists after the refused attempt.
    void anInvalidPercentageIsRefused() {
        QFETCH(QString, typed);
        LinksProject project;
        TOMEDObject* a = project.Cell("A");
        TOMEDObject* b = project.Cell("B");
        project.AddTemplate(project.cell, "Spare", datatype::Input);
        auto dialog = project.Dialog();
        dialog->Prepare(a, b, nullptr, nullptr, nullptr);
        // Typing into the other-percentage box is enough to select the other option.
        QTest::keyClicks(dialog->Choice()->OtherBox(), typed);
        QVERIFY(dialog->Choice()->OtherButton()->isChecked());
        QVERIFY(!dialog->Establish(project.DataOf(a, "Out"), project.DataOf(b, "In")));
        QCOMPARE(project.host.messages.back(), std::string("Invalid percentage!"));
        QVERIFY(project.Manager().GetLinksBetween(a, b).empty());
        // Parsing accepts a leading space and allows zero: " 0" gives 0.
        QCOMPARE(ParsePercentage(QStringLiteral(" 0")), std::optional<int>(0));
    }

    // A already feeds B. An input-to-input pair is refused as invalid. B's output to A's input is
    // refused as circular, and the message names both ends as "object: instance".
    void invalidAndCircularLinksAreRefused() {
        LinksProject project;
        TOMEDObject* a = project.Cell("A");
        TOMEDObject* b = project.Cell("B");
        project.Connect(a, b);
        auto dialog = project.Dialog();
        dialog->Prepare(b, a, nullptr, nullptr, nullptr);
        QVERIFY(!dialog->Establish(project.DataOf(b, "In"), project.DataOf(a, "In")));
        QCOMPARE(project.host.messages.back(), std::string("This link is not valid!"));
        QVERIFY(!dialog->Establish(project.DataOf(b, "Out"), project.DataOf(a, "In")));
        QCOMPARE(project.host.messages.back(),
                 std::string("Cannot create link B: Out -> A: In since it would cause a circular link!"));
        QVERIFY(project.Manager().GetLinksBetween(b, a).empty());
    }

    // Editing and deleting links through the dialog's list.
    void linksAreDeletedAndEditedInTheList() {
        LinksProject project;
        TOMEDObject* a = project.Cell("A");
        TOMEDObject* b = project.Cell("B");
        project.AddTemplate(project.cell, "Spare", datatype::Input);
        // The dialog opens with the existing 30% link given, which enables Edit. A second link at
        // 75% to B's Spare input is then appended to the list.
        TOMEDataLink* first = project.Connect(a, b, 30);
        auto dialog = project.Dialog();
        dialog->Prepare(a, b, nullptr, first, nullptr);
        QVERIFY(dialog->EditButton()->isEnabled());
        dialog->Choice()->Preset(75);
        QVERIFY(dialog->Establish(project.DataOf(a, "Out"), project.DataOf(b, "Spare")));
        QCOMPARE(Entries(*dialog->LinkList()),
                 (QStringList{QStringLiteral("Out - Output -> In - Input (30%)"),
                              QStringLiteral("Out - Output -> Spare - Input (75%)")}));

        // This handler runs when the edit dialog opens modally. It shows the link's 30% as an
        // "other" value. 200 is refused and the dialog stays open; then 50 and a comment are
        // accepted.
        WhenModal<TfrmEditLinkDlg>([&project](TfrmEditLinkDlg& edit) {
            QVERIFY(edit.Choice()->OtherButton()->isChecked());
            QCOMPARE(edit.Choice()->OtherBox()->text(), QStringLiteral("30"));
            edit.Choice()->OtherBox()->setText(QStringLiteral("200"));
            edit.accept();
            QVERIFY(edit.isVisible());
            QCOMPARE(project.host.messages.back(), std::string("Invalid percentage!"));
            edit.Choice()->Preset(50);
            edit.CommentBox()->setPlainText(QStringLiteral("half of it"));
            edit.accept();
        });
        // Editing row 0 updates the link itself, its line in the list and the dialog's comment
        // box.
        dialog->LinkList()->setCurrentRow(0);
        dialog->EditCurrentLink();
        QCOMPARE(first->Percentage, 50);
        QCOMPARE(first->Comment, std::string("half of it"));
        QCOMPARE(dialog->LinkList()->item(0)->text(), QStringLiteral("Out - Output -> In - Input (50%)"));
        QCOMPARE(dialog->CommentBox()->toPlainText(), QStringLiteral("half of it"));

        // With both rows selected Edit is disabled, since it works on one link. Answering No to
        // the delete question keeps both links, and Yes removes both and empties the list.
        dialog->LinkList()->selectAll();
        QVERIFY(!dialog->EditButton()->isEnabled());
        project.host.QueueAnswer(MessageAnswer::No);
        dialog->DeleteSelectedLinks();
        QCOMPARE(project.Manager().GetLinksBetween(a, b).size(), std::size_t(2));
        project.host.QueueAnswer(MessageAnswer::Yes);
        dialog->DeleteSelectedLinks();
        QVERIFY(project.Manager().GetLinksBetween(a, b).empty());
        QCOMPARE(dialog->LinkList()->count(), 0);
    }

    // The links view lists every link in the project and keeps up with it.
    void theLinksViewSortsAndFollowsTheProject() {
        LinksProject project;
        // This factory lets OpenView build a links view for the window.
        project.window.RegisterView(view_kind::Links, [](TfrmKARUMDIParent& owner) { return new TfrmLinksView(owner); });
        TOMEDObject* hub = project.Cell("Hub");
        std::vector<TOMEDObject*> feeders;
        // The names sort differently as text and as numbers: "Feeder 10" < "Feeder 100" < "Feeder
        // 9".
        for (const char* name : {"Feeder 10", "Feeder 9", "Feeder 100"}) feeders.push_back(project.Cell(name));
        project.Connect(feeders[0], hub, 50);
        auto* view = qobject_cast<TfrmLinksView*>(project.window.OpenView(view_kind::Links));
        QVERIFY(view != nullptr);
        TLinksTableModel& model = view->Model();
        // The view opened after the first link shows one row. Links added later appear without
        // reopening it.
        QCOMPARE(model.rowCount(), 1);
        project.Connect(feeders[1], hub, 100);
        auto* hubSpare = project.AddTemplate(project.cell, "Spare", datatype::Input);
        (void)hubSpare;
        // This link is built by hand because Connect always ends at "In", and this one must end at
        // the hub's Spare input.
        auto* five = new TOMEDataLink;
        five->SetSource(project.DataOf(feeders[2], "Out"));
        five->SetDestination(project.DataOf(hub, "Spare"));
        five->SetPercentage(5);
        QCOMPARE(project.Manager().AddDataLink(five), 0);
        // Before any sorting, rows follow the order in which links were added: 50, 100, then 5.
        QCOMPARE(Column(model, TLinksTableModel::Percent), (QStringList{"50", "100", "5"}));

        view->Table()->horizontalHeader()->setSortIndicator(TLinksTableModel::Percent, Qt::AscendingOrder);
        // Percent sorts by number. As text, "100" would come before "5".
        QCOMPARE(Column(model, TLinksTableModel::Percent), (QStringList{"5", "50", "100"}));
        view->Table()->horizontalHeader()->setSortIndicator(TLinksTableModel::Percent, Qt::DescendingOrder);
        QCOMPARE(Column(model, TLinksTableModel::Percent), (QStringList{"100", "50", "5"}));
        view->Table()->horizontalHeader()->setSortIndicator(TLinksTableModel::SourceObject, Qt::AscendingOrder);
        // Source names sort as text, so "Feeder 100" comes before "Feeder 9".
        QCOMPARE(Column(model, TLinksTableModel::SourceObject), (QStringList{"Feeder 10", "Feeder 100", "Feeder 9"}));

        // Renamed objects show their new names; deleted links leave.
        feeders[1]->SetName("Feeder 1");
        // Row 2 held "Feeder 9" after the sort. After the rename it reads "Feeder 1" in the same
        // place, without a new sort.
        QCOMPARE(model.index(2, TLinksTableModel::SourceObject).data().toString(), QStringLiteral("Feeder 1"));
        project.Manager().DeleteDataLink(five);
        // Removing the 5% link (Feeder 100, row 1) leaves Feeder 10 and Feeder 1.
        QCOMPARE(model.rowCount(), 2);

        QList<QStringList> opened;
        // Replacing the edit-links entry point with a recorder lets the action be checked without
        // opening the dialog. It records the source and destination names it was called with.
        project.window.EntryPoints().editLinks = [&opened](TOMEDObject* source, TOMEDObject* destination,
                                                           TOMEDataInst*, TOMEDataLink*, TOMEDataInst*) {
            opened.append({QString::fromStdString(source->Name), QString::fromStdString(destination->Name)});
        };
        // After the sort and the deletion, row 0 is the Feeder 10 to Hub link.
        view->Table()->setCurrentIndex(model.index(0, 0));
        QVERIFY(view->EditLinkAction()->isEnabled());
        view->EditLinkAction()->trigger();
        QCOMPARE(opened, (QList<QStringList>{{"Feeder 10", "Hub"}}));
    }
};

static const RegisterFrameTest<LinksTest> registered;

}  // namespace dorirav::testing

#include "links_test.moc"
