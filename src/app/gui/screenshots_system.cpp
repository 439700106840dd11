// The screenshot tour's system diagram, links view and dialogs and import
// wizard.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>

#include "model/items.h"
#include "project/manager.h"
#include "screenshots.h"
#include "screenshots_camera.h"
#include "ui/frame/main_window.h"
#include "ui/system/annotation_dialog.h"
#include "ui/system/diagram_items.h"
#include "ui/system/import_wizard.h"
#include "ui/system/link_edit_dialog.h"
#include "ui/system/links_dialog.h"
#include "ui/system/system_diagram.h"
#include "ui/system/system_view.h"

namespace dorirav {

namespace {

// The first object of the main system that feeds another, and that other.
std::pair<TOMEDObject*, TOMEDObject*> LinkedPair(TOMEManager& manager) {
    // Links are scanned in order; both ends must exist and sit directly under the global object,
    // and {nullptr, nullptr} comes back when no link qualifies.
    for (TOMEDataLink* link : manager.GetFileAccess().DataLinks)
        if (link->SourceObject() != nullptr && link->DestinationObject() != nullptr &&
            link->SourceObject()->Parent == manager.GetGlobalObject() &&
            link->DestinationObject()->Parent == manager.GetGlobalObject())
            return {link->SourceObject(), link->DestinationObject()};
    return {nullptr, nullptr};
}

void TakeSystemView(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    auto* view = qobject_cast<TfrmSystemView*>(window.OpenView(view_kind::System, manager.GetGlobalObject()));
    // Without a system view the camera still gets a null view under the "system" name, and neither
    // the menu nor the annotation dialog is pictured.
    if (view == nullptr) return camera.TakeView(window, nullptr, QStringLiteral("system"));
    AnnotationLook note;
    note.text = QStringLiteral("Rain falls on the three sub-catchments");
    note.solid = true;
    note.colour = QColor(255, 250, 200);
    view->Diagram().AddAnnotation(note, QRectF(40, 5, 0, 0));
    // trigger runs the action's connected slots as a user's click on it would.
    view->ShowLinkTextAction()->trigger();
    // The last box is selected so the picture shows a selection; an empty diagram leaves nothing
    // selected.
    if (!view->Diagram().Boxes().empty()) view->Diagram().Boxes().back()->setSelected(true);
    camera.TakeView(window, view, QStringLiteral("system"));
    view->PreparePopup();
    // The menu's position is given in view coordinates and mapped to the screen, since popup takes
    // a global point.
    view->PopupMenu()->popup(view->mapToGlobal(QPoint(200, 160)));
    camera.Take(*view->PopupMenu(), QStringLiteral("system-menu"));
    // Hiding the menu keeps it out of the later pictures.
    view->PopupMenu()->hide();
    // Undoes the selection made for the picture.
    view->Diagram().clearSelection();

    TfrmTextAnnotationPropertiesDlg annotation(&window);
    annotation.Preset(note);
    camera.TakeDialog(annotation, QStringLiteral("annotation-properties"));
    // The tour changes nothing the project keeps.
    view->close();
    // The view is closed first and the global object's layout is then set to an empty string.
    manager.GetGlobalObject()->SetDiagramLayout(std::string());
}

void TakeLinks(TfrmKARUMDIParent& window, Camera& camera) {
    TOMEManager& manager = window.Manager();
    camera.TakeView(window, window.OpenView(view_kind::Links), QStringLiteral("links-view"));
    // Both may be nullptr, and Prepare is given them as they are.
    const auto [source, destination] = LinkedPair(manager);
    TfrmEditLinksDlg links(manager, window.Host(), &window);
    links.Prepare(source, destination, nullptr, nullptr, nullptr);
    // With no links listed nothing is selected, so currentItem below may be null.
    if (links.LinkList()->count() > 0) links.LinkList()->setCurrentRow(0);
    camera.TakeDialog(links, QStringLiteral("links-dialog"));

    TfrmEditLinkDlg edit(window.Host(), &window);
    // LinkOf maps the list's current item back to its link; when it yields nullptr the edit dialog
    // is pictured without a preset.
    if (TOMEDataLink* link = TfrmEditLinksDlg::LinkOf(links.LinkList()->currentItem())) edit.Preset(*link);
    camera.TakeDialog(edit, QStringLiteral("link-edit"));
}

void TakeImportWizard(TfrmKARUMDIParent& window, Camera& camera) {
    // QTemporaryDir removes the folder and the file when it goes out of scope, after the wizard
    // has closed.
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("rain.csv"));
    QFile data(file);
    // If the file cannot be written, no wizard page is pictured.
    if (!data.open(QIODevice::WriteOnly)) return;
    // A header row of days 1 to 7, then rain and evaporation rows of seven numbers each, with the
    // row's name in the first column.
    data.write("Day,1,2,3,4,5,6,7\nRain,3.6,0,0,0,10.3,6,0\nEvaporation,2.1,2.4,2.2,2.0,1.1,1.3,2.6\n");
    data.close();
    TfrmImportWizardDlg wizard(window.Manager(), window.Host(), &window);
    wizard.show();
    wizard.NameBox()->setText(file);
    camera.Take(wizard, QStringLiteral("import-wizard-1"));
    wizard.next();
    // Row 2, column 2 is the first number below the header and right of the name column: the rain
    // of day 1, 3.6.
    wizard.StartRowBox()->setValue(2);
    wizard.StartColumnBox()->setValue(2);
    wizard.OneRowBox()->setChecked(true);
    camera.Take(wizard, QStringLiteral("import-wizard-2"));
    wizard.next();
    wizard.TemporalBox()->setChecked(true);
    camera.Take(wizard, QStringLiteral("import-wizard-3"));
    wizard.next();
    // The first instance is chosen only when the box offers any.
    if (wizard.InstanceBox()->count() > 0) wizard.InstanceBox()->setCurrentIndex(0);
    camera.Take(wizard, QStringLiteral("import-wizard-4"));
    wizard.next();
    camera.Take(wizard, QStringLiteral("import-wizard-5"));
    wizard.hide();
}

}  // namespace

void TakeSystemViews(TfrmKARUMDIParent& window, Camera& camera) {
    // Each part is independent; the system view resets the layout before the links are pictured.
    TakeSystemView(window, camera);
    TakeLinks(window, camera);
    TakeImportWizard(window, camera);
}

}  // namespace dorirav
