// Plug-ins in the window: the Tools menu runs a tool, the installed views
// dialog offers the views, and the tools plug-in's view imports CSV files and
// comes back with the desktop, which still loads once the plug-in is gone.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "frame_test_registry.h"
#include "model/items_class.h"
#include "model/items_object.h"
#include "model/value.h"
#include "plugins/gui/installed_views_dialog.h"
#include "plugins/gui/plugin_window.h"
#include "project_window.h"

namespace dorirav::testing {

namespace fs = std::filesystem;

namespace {

// A window over a project with a class "Reach" (scalar "OFSinit") and the
// objects 027RP and 034RP, and a plug-in folder holding the tools plug-in
// and a tool.
struct PluginsWindow : ProjectWindow {
    // The steps run in order. The project is opened first, and both binaries are copied in before
    // the PluginWindow is created over that folder. The class is added before the data template
    // and objects that refer to it.
    PluginsWindow() {
        OpenNewProject();
        fs::create_directories(Plugins());
        // This copies the files named by ZIVIDIRIR_PLUGIN and DOUBLE_SCALARS_TOOL. fs::copy_file
        // throws if the target already exists, so each fixture needs a folder without these files.
        fs::copy_file(ZIVIDIRIR_PLUGIN, Plugins() / "zIVIdirir.so");
        fs::copy_file(DOUBLE_SCALARS_TOOL, Plugins() / "double_scalars.so");
        plugins = new plugins::PluginWindow(window, {Plugins()});
        reach = AddClass("Reach");
        auto* dataTemp = new TOMEDataTemp();
        dataTemp->SetClass(reach);
        dataTemp->SetName("OFSinit");
        // Reach gets one data template, "OFSinit". ValueOf later reads each object's first data
        // instance, which the tests take to be this template's.
        Manager().AddDataTemp(dataTemp);
        for (const char* name : {"027RP", "034RP"}) {
            auto* object = new TOMEDObject();
            object->SetClass(reach);
            object->SetName(name);
            Manager().AddDObject(object);
            // Each object is parented to the global object after being added to the manager. It is
            // kept in objects, so ValueOf can reach it by index 0 or 1.
            object->SetParent(Manager().GetGlobalObject());
            objects.push_back(object);
        }
    }
    // The Plugins folder sits directly under the fixture's folder path.
    fs::path Plugins() const { return fs::path(folder.path().toStdString()) / "Plugins"; }
    void Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement; write failures are not reported.
        std::ofstream(fs::path(folder.path().toStdString()) / name) << text;
    }
    // Index 0 is 027RP and index 1 is 034RP, in the order the constructor added them.
    TOMEValue& ValueOf(int object) { return *objects[static_cast<std::size_t>(object)]->DataInstances.ItemAt(0)->Value; }
    template <class W>
    static W* Child(QWidget* view, const char* name) {
        // This looks the widget up by object name among all descendants; QObject::findChild
        // returns null when nothing matches.
        return view->findChild<W*>(QString::fromLatin1(name));
    }

    plugins::PluginWindow* plugins = nullptr;
    TOMEClass* reach = nullptr;
    std::vector<TOMEDObject*> objects;
};

}  // namespace

class PluginWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theToolsMenuRunsToolsAndTheDialogOffersViews() {
        PluginsWindow fixture;
        fixture.plugins->BuildToolsMenu();
        const QList<QAction*> tools = fixture.window.ToolsMenu()->actions();
        // Only one action is expected: the tool, not the view plug-in that is also in the folder.
        QCOMPARE(tools.size(), 1);
        QCOMPARE(tools.first()->text(), QStringLiteral("Double scalars"));
        fixture.ValueOf(0).SetElement(1, 1, 21);
        tools.first()->trigger();
        // The tool doubled the element set just before it ran, so 21 becomes 42.
        QCOMPARE(fixture.ValueOf(0).GetElement(1, 1), 42.0);
        QVERIFY(fixture.host.messages.empty());

        std::vector<plugins::PluginDescription> views = fixture.plugins->ListCustomViews();
        QCOMPARE(views.size(), std::size_t{1});
        plugins::TfrmInstalledViewsDlg dialog(fixture.host, views);
        // Each list line shows the view's name followed by its file name in parentheses, and it
        // carries an icon.
        QCOMPARE(dialog.ViewList()->item(0)->text(), QStringLiteral("zIVIdirir (zIVIdirir.so)"));
        QVERIFY(!dialog.ViewList()->item(0)->icon().isNull());
        QCOMPARE(fixture.Child<QLabel>(&dialog, "VNBox")->text(), QStringLiteral("View name:  zIVIdirir"));
        dialog.ViewList()->clearSelection();
        // With no selection, the author label falls back to its bare caption.
        QCOMPARE(fixture.Child<QLabel>(&dialog, "AuthBox")->text(), QStringLiteral("Author:"));
        dialog.OpenSelected();
        QCOMPARE(fixture.host.messages.back(), std::string("You must select a custom view to open!"));
        // Opening with nothing selected posts a message to the host and leaves the dialog
        // rejected.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void windowRequestsCheckTheirControlsAndViews() {
        PluginsWindow fixture;
        plugins::RequestHost& requests = fixture.plugins->Requests();
        // This wraps Dispatch and fills the four trailing arguments with null, so each call names
        // only the code, the result slot and up to two arguments.
        const auto request = [&requests](std::int32_t code, void* result, void* a1 = nullptr, void* a2 = nullptr) {
            return requests.Dispatch(code, result, a1, a2, nullptr, nullptr, nullptr, nullptr);
        };
        QComboBox combo;
        // A widget is passed as a raw pointer in a DoriravRef, and each argument is the address of
        // such a reference.
        DoriravRef comboReference = &combo;
        std::uint8_t skipGlobal = 1;
        QCOMPARE(request(DORIRAV_FillClassCombo, nullptr, &comboReference, &skipGlobal), DORIRAV_OK);
        // With skipGlobal set to 1, the combo should get exactly the entries of
        // ClassChoices(true).
        QCOMPARE(static_cast<std::size_t>(combo.count()), fixture.Manager().ClassChoices(true).size());
        DoriravRef reach = static_cast<TOMEAbstractObject*>(fixture.reach);
        QCOMPARE(request(DORIRAV_SelectInCombo, nullptr, &comboReference, &reach), DORIRAV_OK);
        DoriravRef selected = nullptr;
        QCOMPARE(request(DORIRAV_GetComboSelection, &selected, &comboReference), DORIRAV_OK);
        // Selecting a class and then reading the selection back returns the same reference.
        QCOMPARE(selected, reach);

        // A widget that is no combo box, and no widget at all.
        QListWidget list;
        DoriravRef wrongWidget = &list;
        QCOMPARE(request(DORIRAV_FillClassCombo, nullptr, &wrongWidget, &skipGlobal), DORIRAV_STATUS_INVALID_REFERENCE);
        // An address eight bytes inside the combo box points at no widget, so it must be turned
        // away just like the list.
        DoriravRef forged = reinterpret_cast<char*>(&combo) + 8;
        QCOMPARE(request(DORIRAV_FillClassCombo, nullptr, &forged, &skipGlobal), DORIRAV_STATUS_INVALID_REFERENCE);

        // Views: the message log is there; the value views are not in this window.
        QCOMPARE(request(DORIRAV_OpenMessageLog, nullptr), DORIRAV_OK);
        QVERIFY(fixture.window.FindViewByKind(view_kind::MessageLog) != nullptr);
        DoriravRef value = static_cast<TOMEAbstractObject*>(&fixture.ValueOf(0));
        DoriravRef view = nullptr;
        // The numeric view and the add-class dialog both report NOT_AVAILABLE in this window
        // instead of opening.
        QCOMPARE(request(DORIRAV_OpenNumericView, &view, &value), DORIRAV_STATUS_NOT_AVAILABLE);
        QCOMPARE(request(DORIRAV_AddClassDialog, &view), DORIRAV_STATUS_NOT_AVAILABLE);
    }

    void theToolsViewImportsAndComesBackWithTheDesktop() {
        PluginsWindow fixture;
        // Each file is named by the data template followed by the object, one file per object.
        // 027RP's file holds two rows of three numbers, and 034RP's holds a single number.
        fixture.Write("OFSinit027RP.csv", "1,2,3\n4,5,6\n");
        fixture.Write("OFSinit034RP.csv", "7\n");
        std::string message;
        plugins::PluginView* view =
            fixture.plugins->OpenPluginView(fixture.Plugins() / "zIVIdirir.so", {}, message);
        QVERIFY2(view != nullptr, message.c_str());
        QCOMPARE(view->ViewKind(), view_kind::Plugin);

        auto* classes = fixture.Child<QComboBox>(view, "ClassCombo");
        const int reach = classes->findText(QStringLiteral("Reach"));
        QVERIFY(reach >= 0);
        classes->setCurrentIndex(reach);
        // QComboBox::setCurrentIndex does not emit activated, which only user interaction sends,
        // so the test emits it to make the view fill its object list.
        emit classes->activated(reach);
        auto* objectList = fixture.Child<QListWidget>(view, "ObjectCheckListBox");
        QCOMPARE(objectList->count(), 2);
        for (int i = 0; i < objectList->count(); ++i) objectList->item(i)->setCheckState(Qt::Checked);
        // Only 027RP's file is named here, yet the status and values below expect both objects to
        // be imported, 034RP's from OFSinit034RP.csv.
        fixture.Child<QLineEdit>(view, "Edit1")->setText(fixture.folder.filePath(QStringLiteral("OFSinit027RP.csv")));
        fixture.Child<QPushButton>(view, "ImportButton")->click();
        QCOMPARE(fixture.Child<QLabel>(view, "StatusLine")->text(), QStringLiteral("Imported 2 of 2 objects"));
        QCOMPARE(fixture.ValueOf(0).Width(), 3);
        QCOMPARE(fixture.ValueOf(0).Height(), 2);
        // Elements are read as column then row, counting from 1. Column 3 of row 2 ("4,5,6") is 6.
        QCOMPARE(fixture.ValueOf(0).GetElement(3, 2), 6.0);
        QCOMPARE(fixture.ValueOf(1).GetElement(1, 1), 7.0);

        // The desktop keeps the view with its choices and a message log after it.
        fixture.window.OpenView(view_kind::MessageLog);
        fixture.window.SaveDesktop();
        fixture.window.CloseAllViews();
        fixture.window.LoadDesktop();
        // The desktop brings back exactly two views: the plug-in view and the message log.
        QCOMPARE(fixture.window.Views().size(), std::size_t{2});
        auto* restored = qobject_cast<plugins::PluginView*>(fixture.window.FindViewByKind(view_kind::Plugin));
        QVERIFY(restored != nullptr);
        QCOMPARE(fixture.Child<QComboBox>(restored, "ClassCombo")->currentText(), QStringLiteral("Reach"));
        QCOMPARE(fixture.Child<QListWidget>(restored, "ObjectCheckListBox")->count(), 2);

        // Without the plug-in the rest of the desktop still comes back.
        fixture.window.CloseAllViews();
        // The binary is removed before loading, so restoring the plug-in view fails. The status
        // text reports this, and the message log still loads.
        fs::remove(fixture.Plugins() / "zIVIdirir.so");
        fixture.window.LoadDesktop();
        QVERIFY(fixture.window.FindViewByKind(view_kind::Plugin) == nullptr);
        QVERIFY(fixture.window.FindViewByKind(view_kind::MessageLog) != nullptr);
        QVERIFY(fixture.window.StatusText().contains(QStringLiteral("its view was skipped")));
    }

    void theToolsViewsMessageLeavesTheStatusBarWithIt() {
        PluginsWindow fixture;
        std::string message;
        // The QPointer turns null once the view is deleted, and the last check waits for that.
        QPointer<plugins::PluginView> view =
            fixture.plugins->OpenPluginView(fixture.Plugins() / "zIVIdirir.so", {}, message);
        QVERIFY2(view != nullptr, message.c_str());
        // Closing hides the view, as it does on a screen.
        fixture.window.show();
        view->show();
        // Importing with nothing chosen still writes a status line, which the host should receive
        // as well.
        fixture.Child<QPushButton>(view, "ImportButton")->click();
        const QString shown = fixture.Child<QLabel>(view, "StatusLine")->text();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(fixture.host.statusTexts.back(), shown.toStdString());
        view->close();
        // Closing the view sends an empty status text, so the view's message does not stay in the
        // status bar.
        QCOMPARE(fixture.host.statusTexts.back(), std::string());
        // QTRY_VERIFY keeps running the event loop until the check passes or times out, which
        // gives a deferred deletion time to happen.
        QTRY_VERIFY(view.isNull());
    }
};

namespace {
// This static RegisterFrameTest object for PluginWindowTest has internal linkage and is built
// before main runs.
const RegisterFrameTest<PluginWindowTest> registration;
}  // namespace

}  // namespace dorirav::testing

#include "plugin_window_test.moc"
