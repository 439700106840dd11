// Helpers shared by views: docked toolbar sizes and tree searching,
// expanding and collapsing.
#include <QTreeWidget>
#include <QtTest>

#include "frame_test_registry.h"
#include "ui/frame/view_utilities.h"

namespace dorirav::testing {

namespace {

// Root A (data 1) with children "a1" (data 11, child "deep") and "a2";
// root B (data 2) with child "b1" (data 21).
struct Tree {
    // Alpha's subtree is built before Beta, so a depth-first walk meets Alpha, a1, deep, a2, Beta,
    // b1 in that order, and the onward searches below rely on that order.
    Tree() {
        a = Item(nullptr, "Alpha", 1);
        a1 = Item(a, "a1", 11);
        deep = Item(a1, "deep", 0);
        a2 = Item(a, "a2", 12);
        b = Item(nullptr, "Beta", 2);
        b1 = Item(b, "b1", 21);
    }
    QTreeWidgetItem* Item(QTreeWidgetItem* parent, const char* text, int data) {
        // An item made with a parent item hangs under that item; any other item becomes a
        // top-level item of tree. Either way the tree owns it and deletes it with the fixture.
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
        item->setText(0, QString::fromLatin1(text));
        item->setData(0, Qt::UserRole, data);
        return item;
    }
    QTreeWidget tree;
    // These are raw pointers into items owned by tree, and they stay valid only while the fixture
    // lives.
    QTreeWidgetItem *a, *a1, *deep, *a2, *b, *b1;
};

}  // namespace

class ViewUtilitiesTest : public QObject {
    Q_OBJECT

private slots:
    void dockedToolbarSizes() {
        struct Case {
            QSize size;
            int dockKind;
            std::optional<QSize> expected;
        };
        // Each case gives an input size, a dock kind and the size ConstrainedToolbarSize should
        // return. The last case passes a dock kind of 3 and expects no size at all.
        const Case cases[] = {
            {QSize(26, 300), dock_kind::Side, QSize(27, 300)},
            {QSize(300, 26), dock_kind::Side, QSize(27, 300)},
            {QSize(200, 40), dock_kind::TopBottom, QSize(537, 40)},
            {QSize(40, 200), dock_kind::Side, QSize(57, 377)},
            {QSize(300, 20), dock_kind::TopBottom, QSize(300, 27)},
            {QSize(28, 100), dock_kind::TopBottom, QSize(537, 40)},
            {QSize(30, 30), 3, std::nullopt},
        };
        for (const Case& test : cases) QCOMPARE(ConstrainedToolbarSize(test.size, test.dockKind), test.expected);
    }

    void findTreeNodeSearchesOnwardIgnoringCase() {
        Tree fixture;
        QCOMPARE(FindTreeNode(fixture.tree, QStringLiteral("A"), false), fixture.a);
        // The search starts from Alpha and skips the start node, so it returns the next match, a1,
        // which "A" matches when case is ignored.
        QCOMPARE(FindTreeNode(fixture.tree, QStringLiteral("A"), false, fixture.a), fixture.a1);
        // b1 is the last node in order and matches itself, yet the result is null, so a search
        // starting there does not wrap back to the top.
        QCOMPARE(FindTreeNode(fixture.tree, QStringLiteral("b1"), false, fixture.b1), nullptr);
        QCOMPARE(FindTreeNode(fixture.tree, QStringLiteral("DEEP"), true), fixture.deep);
        // Passing true also expanded deep's ancestors, Alpha and a1.
        QVERIFY(fixture.a->isExpanded() && fixture.a1->isExpanded());
        QTreeWidget empty;
        // A search in a tree with no items yields null.
        QCOMPARE(FindTreeNode(empty, QStringLiteral("x"), true), nullptr);
    }

    void expandAndCollapseByLevel() {
        Tree fixture;
        // With 2 and 0, Alpha and a1 should open while Beta, whose data is 2, stays closed.
        ExpandTreeLevel(fixture.tree, 2, 0);
        QVERIFY(fixture.a->isExpanded() && fixture.a1->isExpanded());
        QVERIFY(!fixture.b->isExpanded());

        // With 1 and 2, Beta, the root holding data 2, should open.
        ExpandTreeLevel(fixture.tree, 1, 2);
        QVERIFY(fixture.b->isExpanded());

        // With 0 and 11, only a1 (the item holding data 11) closes, and its parent Alpha and the
        // other root stay open.
        CollapseTreeLevel(fixture.tree, 0, 11);
        QVERIFY(!fixture.a1->isExpanded());
        QVERIFY(fixture.a->isExpanded() && fixture.b->isExpanded());

        // With 0 and 0, every item that was expanded closes, a1 included.
        CollapseTreeLevel(fixture.tree, 0, 0);
        for (QTreeWidgetItem* item : {fixture.a, fixture.a1, fixture.b}) QVERIFY(!item->isExpanded());
    }
};

// This static RegisterFrameTest object for the class is constructed during static initialisation,
// before main runs.
static const RegisterFrameTest<ViewUtilitiesTest> registered;

}  // namespace dorirav::testing

#include "view_utilities_test.moc"
