// The value drag payload and the test that decides where a dragged value
// may be linked.
#include <QMimeData>

#include "frame_test_registry.h"
#include "object_views_fixture.h"
#include "ui/structure/value_drag.h"

namespace dorirav::testing {

class ValueDragTest : public QObject {
    Q_OBJECT

private slots:
    // The payload is built from a value and read back against the project's data. It yields the
    // same value pointer and a location of the form "<data> in <object>", and the same text is
    // also placed in the plain-text slot. Anything that is not a live payload under the value mime
    // type gives no value.
    void aPayloadNamesItsValueInThisProcessOnly() {
        ObjectViewsProject project;
        TOMEClass* cell = project.AddClass("Cell");
        project.AddTemplate(cell, "Out", datatype::Output);
        TOMEDObject* alpha = project.AddObject(cell, "Alpha");
        // The templates are added before the object, so Alpha already has an "Out" instance to
        // drag.
        TOMEValue* value = project.DataOf(alpha, "Out")->Value;
        const TOMEProjectData& data = project.Manager().GetFileAccess();

        const std::unique_ptr<QMimeData> payload = MakeValueDrag(*value);
        const std::optional<DraggedValue> dragged = DraggedValueOf(*payload, data);
        QVERIFY(dragged.has_value());
        QCOMPARE(dragged->value, value);
        QCOMPARE(dragged->locationText, QStringLiteral("Out in Alpha"));
        QCOMPARE(payload->text(), QStringLiteral("Out in Alpha"));

        QMimeData foreign;
        // Bytes under the right mime type that were not made by MakeValueDrag are refused.
        foreign.setData(kValueMimeType, QByteArray("\x01\x02", 2));
        QVERIFY(!DraggedValueOf(foreign, data).has_value());
        QMimeData text;
        // Plain text matching a location is not enough; only the value mime data is read back.
        text.setText(QStringLiteral("Out in Alpha"));
        QVERIFY(!DraggedValueOf(text, data).has_value());
        // A value deleted since the drag began is not found again.
        project.Manager().DeleteDObject(alpha);
        // The payload itself is unchanged, but its value no longer exists in the project, so the
        // lookup fails.
        QVERIFY(!DraggedValueOf(*payload, data).has_value());
    }

    // The source must be an output or an input-output, and the destination an input or an
    // input-output other than the source itself. The two objects must be the same one, siblings,
    // or parent and child; cousins are refused. Only the exact pair that is already linked is
    // refused: "child to parent" feeds alpha's "Both", which already has a source, and is still
    // allowed.
    void canLinkOnlyAnOutputToARelatedInputNotYetLinked() {
        ObjectViewsProject project;
        TOMEClass* cell = project.AddClass("Cell");
        project.AddTemplate(cell, "Out", datatype::Output);
        project.AddTemplate(cell, "In", datatype::Input);
        project.AddTemplate(cell, "Both", datatype::InputOutput);
        TOMEDObject* alpha = project.AddObject(cell, "Alpha");
        TOMEDObject* beta = project.AddObject(cell, "Beta");
        TOMEDObject* child = project.AddObject(cell, "Child", alpha);
        TOMEDObject* cousin = project.AddObject(cell, "Cousin", beta);
        const auto data = [](TOMEDObject* object, const char* name) {
            return ObjectViewsProject::DataOf(object, name);
        };
        // A result of 0 means the manager accepted the link; this is the pair that the "an
        // existing link" case repeats.
        QCOMPARE(project.Link(data(beta, "Out"), data(alpha, "Both")), 0);

        struct Case {
            const char* what;
            TOMEDataInst* source;
            TOMEDataInst* destination;
            bool allowed;
        };
        const Case cases[] = {
            {"sibling output to input", data(alpha, "Out"), data(beta, "In"), true},
            {"same object", data(alpha, "Out"), data(alpha, "In"), true},
            {"parent to child", data(alpha, "Out"), data(child, "In"), true},
            {"child to parent", data(child, "Out"), data(alpha, "Both"), true},
            {"input as source", data(alpha, "In"), data(beta, "In"), false},
            {"output as destination", data(alpha, "Out"), data(beta, "Out"), false},
            {"the same instance", data(alpha, "Both"), data(alpha, "Both"), false},
            {"unrelated objects", data(child, "Out"), data(cousin, "In"), false},
            {"an existing link", data(beta, "Out"), data(alpha, "Both"), false},
            {"no destination", data(alpha, "Out"), nullptr, false},
        };
        // QVERIFY2 attaches the case name to the failure so a failing row can be identified.
        for (const Case& test : cases)
            QVERIFY2(CanLink(test.source, test.destination, project.Manager()) == test.allowed, test.what);
    }
};

static const RegisterFrameTest<ValueDragTest> registered;

}  // namespace dorirav::testing

#include "value_drag_test.moc"
