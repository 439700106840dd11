// The item commands: refusals of predefined items, confirmations, the OK
// rules of the property dialogs, the data template dialog's name echo and
// symbol filter, adding through the dialogs, and cloning object branches.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <set>
#include <tuple>

#include "frame_test_registry.h"
#include "item_commands_fixture.h"
#include "model/value.h"
#include "ui/structure/class_properties_dialog.h"
#include "ui/structure/data_template_properties_dialog.h"
#include "ui/structure/item_commands.h"
#include "ui/structure/model_properties_dialog.h"
#include "ui/structure/object_properties_dialog.h"
#include "ui/structure/project_properties.h"

namespace dorirav::testing {

namespace {

// Names of the direct children, in the order the parent's Children list holds them.
std::vector<std::string> ChildNames(const TOMEDObject& parent) {
    std::vector<std::string> names;
    for (const TOMEDObject* child : parent.Children) names.push_back(child->Name);
    return names;
}

// First direct child with exactly this name, or null. Grandchildren are not searched.
TOMEDObject* ChildNamed(const TOMEDObject& parent, const std::string& name) {
    for (TOMEDObject* child : parent.Children)
        if (child->Name == name) return child;
    return nullptr;
}

// "A.Out -> B.In" for every link that starts or ends in `objects`.
std::set<std::string> LinksTouching(const std::vector<TOMEDObject*>& objects) {
    // A set, because a link between two objects of the list is seen from both ends and must appear
    // only once.
    std::set<std::string> links;
    for (const TOMEDObject* object : objects) {
        // Outgoing and incoming links are written in the same "object.template -> object.template"
        // form, so a link reached from either end gives the same string.
        for (const TOMEDataLink* link : object->OutgoingLinks)
            links.insert(link->SourceObject()->Name + "." + link->Source->DataTemplate->Name + " -> " +
                         link->DestinationObject()->Name + "." + link->Destination->DataTemplate->Name);
        for (const TOMEDataLink* link : object->IncomingLinks)
            links.insert(link->SourceObject()->Name + "." + link->Source->DataTemplate->Name + " -> " +
                         link->DestinationObject()->Name + "." + link->Destination->DataTemplate->Name);
    }
    return links;
}

}  // namespace

// Each slot builds its own StructureFrame, which clears the program key and opens a new project,
// so no items carry over between tests.
class ItemCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Each command on a predefined item must show exactly its own refusal message and change
    // nothing.
    void predefinedItemsAreRefusedWithTheirMessage() {
        StructureFrame frame;
        TfrmKARUMDIParent& window = frame.window;
        TOMEClass* global = frame.Manager().GetGlobalClass();
        TOMEDObject* globalObject = frame.Manager().GetGlobalObject();
        QVERIFY(global != nullptr && globalObject != nullptr);
        // A predefined class of its own, so that the test does not depend on
        // whether the project made a delay class yet.
        TOMEClass* delay = frame.Manager().GetDelayClass();
        // A project may or may not have a delay class yet. Giving a new class kDelayClassID makes
        // it the one the commands treat as predefined.
        if (delay == nullptr) {
            delay = frame.AddClass("Delay");
            delay->ClassID = kDelayClassID;
        }
        // The model and the template are added directly through the fixture, which does not go
        // through the item commands.
        TOMEModel* delayModel = frame.AddModel(*delay, "Delay model");
        TOMEDataTemp* delayTemplate = frame.AddTemplate(*delay, "Held", datatype::InputOutput);

        // Pairs of a command and the one message it must raise. The global class and global object
        // stand for required items, and the delay class for managed ones.
        const std::vector<std::pair<std::function<void()>, std::string>> cases = {
            {[&] { EditClass(window, *delay); }, "This class is managed by VOZE - you cannot edit it!"},
            {[&] { DeleteClass(window, *global); }, "This class is required by VOZE - you cannot delete it!"},
            {[&] { AddModel(window, *global); }, "This class is managed by VOZE - you cannot add a model to it!"},
            {[&] { CloneModel(window, *delayModel); }, "This model is managed by VOZE - you cannot clone it!"},
            {[&] { EditModel(window, *delayModel); }, "This model is managed by VOZE - you cannot edit it!"},
            {[&] { DeleteModel(window, *delayModel); }, "This model is required by VOZE - you cannot delete it!"},
            {[&] { AddDataTemplate(window, *delay); },
             "This class is managed by VOZE - you cannot add data templates!"},
            {[&] { EditDataTemplate(window, *delayTemplate); },
             "This data template is managed by VOZE - you cannot edit it!"},
            {[&] { DeleteDataTemplate(window, *delayTemplate); },
             "This data template is managed by VOZE - you cannot delete it!"},
            {[&] { EditObject(window, *globalObject); }, "The global object is managed by VOZE - you cannot edit it!"},
            {[&] { DeleteObject(window, *globalObject); },
             "The global object is required by VOZE - you cannot delete it!"},
        };
        // Counts are taken after the setup, so any change made by a refused command shows up
        // below.
        const int classes = frame.Project().Classes.Count();
        const int models = frame.Project().Models.Count();
        const int templates = frame.Project().DataTemps.Count();
        const int objects = frame.Project().DObjects.Count();
        for (const auto& [command, message] : cases) {
            // Cleared for each case, so each comparison sees only that command's messages.
            frame.host.messages.clear();
            command();
            // Exactly one message is expected, so a confirmation question or a second message
            // fails the comparison.
            QCOMPARE(frame.host.messages, std::vector<std::string>{message});
        }
        QCOMPARE(frame.Project().Classes.Count(), classes);
        QCOMPARE(frame.Project().Models.Count(), models);
        QCOMPARE(frame.Project().DataTemps.Count(), templates);
        QCOMPARE(frame.Project().DObjects.Count(), objects);
        QVERIFY(frame.host.unexpected.empty());
    }

    // Each delete asks first. Answering No must keep the item, and answering Yes must remove
    // exactly one.
    void deleteAsksFirstAndNoChangesNothing() {
        StructureFrame frame;
        TfrmKARUMDIParent& window = frame.window;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEDataTemp* level = frame.AddTemplate(*tanks, "Level", datatype::Output);
        TOMEModel* fill = frame.AddModel(*tanks, "Fill");
        TOMEDObject* tank = frame.AddObject(*tanks, frame.Manager().GetGlobalObject(), "Tank");

        // command runs the delete, question is the text it must ask, and count reads the size of
        // the list it changes.
        struct Case {
            std::function<void()> command;
            std::string question;
            std::function<int()> count;
        };
        // The class comes last, after the object, template and model that belong to it have had
        // their own cases. The template's question names its data type, as in "Level - Output".
        const std::vector<Case> cases = {
            {[&] { DeleteObject(window, *tank); },
             "Are you sure you want to delete the \"Tank\" object?  All child objects will be deleted too.",
             [&] { return frame.Project().DObjects.Count(); }},
            {[&] { DeleteDataTemplate(window, *level); },
             "Are you sure you want to delete the \"Level - Output\" data template?",
             [&] { return frame.Project().DataTemps.Count(); }},
            {[&] { DeleteModel(window, *fill); }, "Are you sure you want to delete the \"Fill\" model?",
             [&] { return frame.Project().Models.Count(); }},
            {[&] { DeleteClass(window, *tanks); }, "Are you sure you want to delete the \"Tanks\" class?",
             [&] { return frame.Project().Classes.Count(); }},
        };
        for (const Case& item : cases) {
            const int before = item.count();
            frame.host.messages.clear();
            // The answer is queued before the command so the host has it ready for the
            // confirmation the command shows.
            frame.host.QueueAnswer(MessageAnswer::No);
            item.command();
            QCOMPARE(frame.host.messages, std::vector<std::string>{item.question});
            // Answering No leaves the list size unchanged.
            QCOMPARE(item.count(), before);
            frame.host.QueueAnswer(MessageAnswer::Yes);
            item.command();
            // Answering Yes removes the item. The second call asks again, but its message is not
            // checked.
            QCOMPARE(item.count(), before - 1);
        }
        QVERIFY(frame.host.unexpected.empty());
    }

    // Empty, blank or clashing names keep OK disabled, while the item's own name does not count as
    // a clash.
    void clashingOrEmptyNamesKeepOkDisabled() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        frame.AddClass("Pumps");
        TOMEModel* fill = frame.AddModel(*tanks, "Fill");
        frame.AddModel(*tanks, "Drain");
        TOMEDataTemp* level = frame.AddTemplate(*tanks, "Level", datatype::Output);
        frame.AddTemplate(*tanks, "Volume", datatype::Output);
        TOMEDObject* global = frame.Manager().GetGlobalObject();
        TOMEDObject* tank = frame.AddObject(*tanks, global, "Tank");
        frame.AddObject(*tanks, global, "Tank2");

        TfrmClassPropertiesDlg classDialog(frame.Manager(), nullptr);
        // Preset with the class's own name "Tanks", which must not count as a clash with itself.
        classDialog.Preset("Tanks", "", "", tanks);
        QVERIFY(classDialog.OkEnabled());
        for (const auto& [name, enabled] : std::vector<std::pair<QString, bool>>{
                 {"Pumps", false}, {"", false}, {"Valves", true}, {"Tanks", true}}) {
            classDialog.NameBox()->setText(name);
            QCOMPARE(classDialog.OkEnabled(), enabled);
        }

        TfrmModelPropertiesDlg modelDialog(frame.Manager(), nullptr);
        modelDialog.Preset(fill->Name, "", *fill);
        for (const auto& [name, enabled] : std::vector<std::pair<QString, bool>>{
                 {"Drain", false}, {"   ", false}, {" Drain ", false}, {"Empty", true}}) {
            modelDialog.NameBox()->setText(name);
            QCOMPARE(modelDialog.OkEnabled(), enabled);
        }

        TfrmDataTemplatePropertiesDlg templateDialog(frame.Manager(), nullptr);
        templateDialog.Preset(*level);
        QVERIFY(templateDialog.OkEnabled());
        // Unticking both link boxes lets the symbol and the name be set on their own, so each rule
        // can be tried separately.
        templateDialog.SymbolLink()->setChecked(false);
        templateDialog.NameLink()->setChecked(false);
        for (const auto& [symbol, name, enabled] : std::vector<std::tuple<QString, QString, bool>>{
                 {"Volume", "Level", false}, {"Level", "Volume", false}, {"Level", " ", false},
                 {"", "Level", false}, {"Depth", "Depth", true}}) {
            templateDialog.SymbolBox()->setText(symbol);
            templateDialog.NameBox()->setText(name);
            QCOMPARE(templateDialog.OkEnabled(), enabled);
        }

        TfrmObjectPropertiesDlg objectDialog(frame.Manager(), {}, nullptr);
        // Editing an object: its own name passes, and a sibling's name is a clash.
        objectDialog.PresetEdit(*tank);
        QVERIFY(objectDialog.OkEnabled());
        for (const auto& [name, enabled] : std::vector<std::pair<QString, bool>>{
                 {"Tank2", false}, {" ", false}, {"Tank3", true}}) {
            objectDialog.NameBox()->setText(name);
            QCOMPARE(objectDialog.OkEnabled(), enabled);
        }
        objectDialog.PresetNew("New Object", nullptr, global);
        // A new object cannot be accepted until a class is chosen, whatever its name.
        QVERIFY(!objectDialog.OkEnabled());  // no class chosen yet
    }

    // With both link boxes ticked, typing a name fills the symbol, and typing in the symbol box
    // fills the name.
    void templateDialogEchoesNamesAndFiltersTheSymbol() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        // A local template that is never added to the manager stands for one that is still being
        // created.
        TOMEDataTemp fresh;
        fresh.SetClass(tanks);
        fresh.SetName("Newdatatemplate");
        fresh.SetDisplayName("Newdatatemplate");

        TfrmDataTemplatePropertiesDlg dialog(frame.Manager(), nullptr);
        dialog.Preset(fresh);
        QVERIFY(dialog.SymbolLink()->isChecked());
        QVERIFY(dialog.NameLink()->isChecked());
        dialog.NameBox()->clear();
        QTest::keyClicks(dialog.NameBox(), QStringLiteral("Flow rate"));
        // The space becomes an underscore in the symbol, while the name keeps what was typed.
        QCOMPARE(dialog.SymbolBox()->text(), QStringLiteral("Flow_rate"));
        QCOMPARE(dialog.NameBox()->text(), QStringLiteral("Flow rate"));  // not echoed back

        // Digits and "_" are refused at the start of the symbol, letters are not.
        dialog.SymbolBox()->setFocus();
        dialog.SymbolBox()->setCursorPosition(0);
        // Neither a digit nor an underscore may start the symbol, so both keystrokes are dropped.
        QTest::keyClicks(dialog.SymbolBox(), QStringLiteral("2_"));
        QCOMPARE(dialog.SymbolBox()->text(), QStringLiteral("Flow_rate"));
        QTest::keyClicks(dialog.SymbolBox(), QStringLiteral("x"));
        QCOMPARE(dialog.SymbolBox()->text(), QStringLiteral("xFlow_rate"));
        dialog.SymbolBox()->end(false);
        // Later in the symbol the digit is kept, while the space and "!" are dropped. The linked
        // name takes the new symbol as it is.
        QTest::keyClicks(dialog.SymbolBox(), QStringLiteral("2 !"));
        QCOMPARE(dialog.SymbolBox()->text(), QStringLiteral("xFlow_rate2"));
        QCOMPARE(dialog.NameBox()->text(), QStringLiteral("xFlow_rate2"));

        // A symbol left without a leading letter cannot be written.
        dialog.SymbolBox()->setText(QStringLiteral("2nd"));
        QVERIFY(!dialog.OkEnabled());

        // The width and height boxes are enabled only for the matrix size type.
        QVERIFY(!dialog.WidthBox()->isEnabled());
        dialog.SizeTypeGroup()->button(VF_MATRIX)->click();
        QVERIFY(dialog.WidthBox()->isEnabled() && dialog.HeightBox()->isEnabled());
    }

    void addDataTemplateWritesTheDialogIntoANewTemplate() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEDObject* tank = frame.AddObject(*tanks, frame.Manager().GetGlobalObject(), "Tank");
        // Queued before the command, because AddDataTemplate blocks in the dialog until it closes.
        WhenModal<TfrmDataTemplatePropertiesDlg>([](TfrmDataTemplatePropertiesDlg& dialog) {
            dialog.NameBox()->setText(QStringLiteral("Flow rate"));
            dialog.SizeTypeGroup()->button(VF_MATRIX)->click();
            dialog.WidthBox()->setValue(3);
            dialog.HeightBox()->setValue(2);
            QVERIFY(dialog.OkEnabled());
            dialog.accept();
        });
        TOMEDataTemp* added = AddDataTemplate(frame.window, *tanks);
        QVERIFY(added != nullptr);
        // The symbol made from the name becomes Name, while DisplayName keeps the space.
        QCOMPARE(added->Name, std::string("Flow_rate"));
        QCOMPARE(added->DisplayName, std::string("Flow rate"));
        // The type is left untouched in the dialog, so the test expects the new template to be
        // Local.
        QCOMPARE(added->DataType, datatype::Local);
        QCOMPARE(added->DefaultValueType, VF_MATRIX);
        QCOMPARE(added->DefaultWidth, 3);
        QCOMPARE(added->DefaultHeight, 2);
        QCOMPARE(added->Class, tanks);
        // Adding the template gives the class's existing object an instance of it.
        QVERIFY(frame.Manager().FindDataInst(tank, added) != nullptr);

        WhenModal<TfrmDataTemplatePropertiesDlg>([](TfrmDataTemplatePropertiesDlg& dialog) { dialog.reject(); });
        const int templates = frame.Project().DataTemps.Count();
        // Rejecting the dialog yields null and adds no template.
        QVERIFY(AddDataTemplate(frame.window, *tanks) == nullptr);
        QCOMPARE(frame.Project().DataTemps.Count(), templates);
    }

    void addClassAndObjectThroughTheirDialogs() {
        StructureFrame frame;
        WhenModal<TfrmClassPropertiesDlg>([](TfrmClassPropertiesDlg& dialog) {
            // The new class dialog opens with "New class" as its name.
            QCOMPARE(dialog.NameBox()->text(), QStringLiteral("New class"));
            dialog.NameBox()->setText(QStringLiteral("Reservoirs"));
            dialog.accept();
        });
        TOMEClass* added = AddClass(frame.window);
        QVERIFY(added != nullptr && added->InMainList);
        QCOMPARE(added->Name, std::string("Reservoirs"));
        // A model is added directly so that the object dialog has one to offer for the new class.
        TOMEModel* release = frame.AddModel(*added, "Release");

        TOMEDObject* global = frame.Manager().GetGlobalObject();
        WhenModal<TfrmObjectPropertiesDlg>([&](TfrmObjectPropertiesDlg& dialog) {
            // The parent passed to AddObject comes preselected.
            QCOMPARE(dialog.ChosenParent(), global);
            dialog.ClassBox()->setCurrentIndex(dialog.ClassBox()->findText(QStringLiteral("Reservoirs")));
            dialog.ModelBox()->setCurrentIndex(dialog.ModelBox()->findText(QStringLiteral("Release")));
            dialog.NameBox()->setText(QStringLiteral("  Lake  "));
            dialog.accept();
        });
        TOMEDObject* lake = AddObject(frame.window, nullptr, global);
        QVERIFY(lake != nullptr);
        // Leading and trailing spaces are trimmed from the stored name.
        QCOMPARE(lake->Name, std::string("Lake"));
        QCOMPARE(lake->Class, added);
        QCOMPARE(lake->Model, release);
        QCOMPARE(lake->Parent, global);
        QVERIFY(frame.host.unexpected.empty());
    }

    // The dialog refuses a choice that would give a modelled object a child, or give an object
    // with children a model, and undoes it.
    void objectDialogKeepsTheHierarchySound() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEModel* fill = frame.AddModel(*tanks, "Fill");
        TOMEDObject* global = frame.Manager().GetGlobalObject();
        TOMEDObject* modelled = frame.AddObject(*tanks, global, "Modelled");
        modelled->SetModel(fill);
        TOMEDObject* group = frame.AddObject(*tanks, global, "Group");
        frame.AddObject(*tanks, group, "Member");

        TfrmObjectPropertiesDlg adding(frame.Manager(), {}, nullptr);
        adding.PresetNew("New Object", tanks, global);
        adding.ParentBox()->setCurrentIndex(adding.ParentBox()->findText(QStringLiteral("Modelled")));
        // Choosing a modelled parent shows this message and resets the parent box to its first
        // entry.
        QCOMPARE(frame.host.messages.back(),
                 std::string("The parent object has a model, so this object cannot be its child!"));
        QCOMPARE(adding.ParentBox()->currentIndex(), 0);

        TfrmObjectPropertiesDlg editing(frame.Manager(), {}, nullptr);
        editing.PresetEdit(*group);
        // When editing, the class and the parent cannot be changed.
        QVERIFY(!editing.ClassBox()->isEnabled() && !editing.ParentBox()->isEnabled());
        editing.ModelBox()->setCurrentIndex(1);
        // Group has a child, so choosing a model is refused and undone.
        QCOMPARE(frame.host.messages.back(), std::string("This object has children, so cannot have a model!"));
        QVERIFY(editing.ChosenModel() == nullptr);
    }

    // The model box follows the chosen class, and the New class button adds a class through the
    // callback given to the dialog.
    void objectDialogRefillsModelsForTheChosenClass() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEModel* fill = frame.AddModel(*tanks, "Fill");
        TOMEClass* pumps = frame.AddClass("Pumps");
        frame.AddModel(*pumps, "Run");
        TOMEClass* delay = frame.Manager().GetDelayClass();
        if (delay == nullptr) {
            delay = frame.AddClass("Delay");
            delay->ClassID = kDelayClassID;
        }
        frame.AddModel(*delay, "Hold");
        TOMEClass* valves = nullptr;
        // The first callback is what the New class button runs. It keeps the class it adds in
        // valves so the test can compare.
        TfrmObjectPropertiesDlg dialog(frame.Manager(), {[&] { return valves = frame.AddClass("Valves"); }, {}},
                                       nullptr);
        dialog.PresetNew("New Object", tanks, frame.Manager().GetGlobalObject());
        // The global class is not offered.
        QVERIFY(dialog.ClassBox()->findText(QString::fromStdString(frame.Manager().GetGlobalClass()->Name)) < 0);
        dialog.ModelBox()->setCurrentIndex(dialog.ModelBox()->findText(QStringLiteral("Fill")));
        QCOMPARE(dialog.ChosenModel(), fill);

        const auto choose = [&](const TOMEClass* someClass) {
            dialog.ClassBox()->setCurrentIndex(dialog.ClassBox()->findText(QString::fromStdString(someClass->Name)));
        };
        choose(pumps);
        // Switching class drops the Fill choice, since it belongs to another class.
        QVERIFY(dialog.ChosenModel() == nullptr);
        // Pumps has one model, Run, and the box holds two entries with neither chosen.
        QCOMPARE(dialog.ModelBox()->count(), 2);
        choose(delay);
        // For the delay class, its first model comes preselected.
        QCOMPARE(dialog.ChosenModel(), delay->Models.ItemAt(0));

        // The dialog then selects the class the callback returned, which has no models yet.
        dialog.NewClassButton()->click();
        QVERIFY(valves != nullptr);
        QCOMPARE(dialog.ChosenClass(), valves);
        QVERIFY(dialog.ChosenModel() == nullptr);
    }

    void cloneNamesTheCopyAfterTheNamesInItsNewParent() {
        // The copy keeps its name under a parent that holds only Pump. Under a parent with Tank
        // and Tanker it becomes Tank3, the same as with Tank and Tank2.
        const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
            {{"Tank"}, "Tank2"},
            {{"Tank", "Tank2"}, "Tank3"},
            {{"Tank", "Tanker"}, "Tank3"},
            {{"Pump"}, "Tank"},
        };
        // Each case starts from a fresh project, so names from earlier cases cannot leak in.
        for (const auto& [existing, expected] : cases) {
            StructureFrame frame;
            TOMEClass* tanks = frame.AddClass("Tanks");
            TOMEDObject* global = frame.Manager().GetGlobalObject();
            TOMEDObject* site = frame.AddObject(*tanks, global, "Site");
            for (const std::string& name : existing) frame.AddObject(*tanks, site, name);
            TOMEDObject* source = frame.AddObject(*tanks, global, "Tank");
            // The source lives under the global object, so only the names under Site decide the
            // copy's name.
            TOMEDObject* copy = CloneObject(frame.window, *source, *site);
            QCOMPARE(copy->Name, expected);
            QCOMPARE(copy->Parent, site);
        }
    }

    // The clone copies values, children and the links lying wholly inside the branch. Links that
    // cross the branch's border stay with the original only.
    void cloneCopiesValuesChildrenAndTheLinksInsideTheBranch() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        TOMEDataTemp* in = frame.AddTemplate(*tanks, "In", datatype::Input);
        TOMEDataTemp* out = frame.AddTemplate(*tanks, "Out", datatype::Output);
        TOMEDObject* global = frame.Manager().GetGlobalObject();
        TOMEDObject* plant = frame.AddObject(*tanks, global, "Plant");
        TOMEDObject* first = frame.AddObject(*tanks, plant, "First");
        TOMEDObject* second = frame.AddObject(*tanks, plant, "Second");
        TOMEDObject* outside = frame.AddObject(*tanks, global, "Outside");
        // Links inside the branch: one from sibling to sibling, and one from a child to the branch
        // root.
        QVERIFY(frame.Link(*first, *out, *second, *in) != nullptr);
        TOMEDataLink* toParent = frame.Link(*second, *out, *plant, *in);
        QVERIFY(toParent != nullptr);
        toParent->SetPercentage(40);
        toParent->SetComment("overflow");
        // Two links cross the branch's border, one in each direction.
        QVERIFY(frame.Link(*outside, *out, *plant, *in) != nullptr);
        QVERIFY(frame.Link(*plant, *out, *outside, *in) != nullptr);
        // A value stored in a child's instance, to check that copied instances carry values.
        frame.Manager().FindDataInst(first, out)->Value->SetScalar(7);

        const int linksBefore = frame.Project().DataLinks.Count();
        // The copy goes beside Plant under the global object, so it is named Plant2.
        TOMEDObject* copy = CloneObject(frame.window, *plant, *global);
        QCOMPARE(copy->Name, std::string("Plant2"));
        QCOMPARE(ChildNames(*copy), (std::vector<std::string>{"First", "Second"}));
        TOMEDObject* firstCopy = ChildNamed(*copy, "First");
        TOMEDObject* secondCopy = ChildNamed(*copy, "Second");
        QCOMPARE(frame.Manager().FindDataInst(firstCopy, out)->Value->GetScalar(), 7.0);

        // Only the two links within the branch are copied. The two to and from Outside are not.
        QCOMPARE(frame.Project().DataLinks.Count(), linksBefore + 2);
        // Every copied link joins copied objects, and no entry names Outside.
        QCOMPARE(LinksTouching({copy, firstCopy, secondCopy}),
                 (std::set<std::string>{"First.Out -> Second.In", "Second.Out -> Plant2.In"}));
        // The copy's only incoming link is the copied Second.Out -> Plant2.In, so index 0 is that
        // link.
        const TOMEDataLink* copiedToParent = copy->IncomingLinks.ItemAt(0);
        QCOMPARE(copiedToParent->Percentage, 40);
        QCOMPARE(copiedToParent->Comment, std::string("overflow"));
        // The copied link keeps the percentage and comment, and its source is the copied Second
        // rather than the original.
        QCOMPARE(copiedToParent->SourceObject(), secondCopy);
    }

    void cloneIntoItsOwnBranchCopiesTheBranchOnce() {
        // Into the source itself and into one of its children: each copy
        // holds the branch as it was before copying began.
        for (const bool intoChild : {false, true}) {
            StructureFrame frame;
            TOMEClass* tanks = frame.AddClass("Tanks");
            TOMEDObject* plant = frame.AddObject(*tanks, frame.Manager().GetGlobalObject(), "Plant");
            TOMEDObject* unit = frame.AddObject(*tanks, plant, "Unit");
            frame.AddObject(*tanks, unit, "Part");
            const int objects = frame.Project().DObjects.Count();
            TOMEDObject* target = intoChild ? unit : plant;
            // The target lies inside the source's own branch.
            TOMEDObject* copy = CloneObject(frame.window, *plant, *target);
            QCOMPARE(copy->Parent, target);
            // Only Unit is under the copy. The new copy is not copied again, even when it lands
            // inside the branch.
            QCOMPARE(ChildNames(*copy), std::vector<std::string>{"Unit"});
            QCOMPARE(ChildNames(*ChildNamed(*copy, "Unit")), std::vector<std::string>{"Part"});
            // Three new objects: the copies of Plant, Unit and Part.
            QCOMPARE(frame.Project().DObjects.Count(), objects + 3);
        }
    }

    // Each count label shows the size of its project list. No links were made, so the links label
    // reads 0.
    void projectPropertiesCountTheItems() {
        StructureFrame frame;
        TOMEClass* tanks = frame.AddClass("Tanks");
        frame.AddTemplate(*tanks, "Level", datatype::Output);
        frame.AddModel(*tanks, "Fill");
        frame.AddObject(*tanks, frame.Manager().GetGlobalObject(), "Tank");
        TfrmProjectProperties dialog(frame.Manager(), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Properties of Project"));
        const TOMEFileAccessClass& project = frame.Project();
        QCOMPARE(dialog.CountText(QStringLiteral("Number of Classes")), QString::number(project.Classes.Count()));
        QCOMPARE(dialog.CountText(QStringLiteral("Number of Models")), QString::number(project.Models.Count()));
        QCOMPARE(dialog.CountText(QStringLiteral("Number of Data Templates")),
                 QString::number(project.DataTemps.Count()));
        QCOMPARE(dialog.CountText(QStringLiteral("Number of Objects")), QString::number(project.DObjects.Count()));
        QCOMPARE(dialog.CountText(QStringLiteral("Number of Links")), QStringLiteral("0"));
    }
};

namespace {
// Built during static initialization, so the registration is in place before any test runs.
const RegisterFrameTest<ItemCommandsTest> registerItemCommandsTest;
}  // namespace

}  // namespace dorirav::testing

#include "item_commands_test.moc"
