/*
 * Connects view and tool plug-ins to the main window. PluginWindow is a QObject child of the
 * window; it registers the custom-views command, a view opener and a desktop restorer, and builds
 * the Tools menu from the tool plug-ins in its folders. Opening a view loads the library and calls
 * MakeView with the request function, the new PluginView and any saved bytes, then gives the view
 * the filled callbacks and the returned widget. Requests from plug-ins arrive in Handle, which
 * sends control-filling codes to HandleControls and the rest to HandleViews; refusals are thrown
 * as whatever a.Refused returns.
 */
#include "plugins/gui/plugin_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMenu>

#include "model/items_class.h"
#include "model/items_object.h"
#include "model/value.h"
#include "plugins/gui/installed_views_dialog.h"
#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/frame/view_entry_points.h"

namespace dorirav::plugins {

namespace fs = std::filesystem;

namespace {

using MakeViewFunction = void* (*)(DoriravRequest, void*, const std::uint8_t*, std::int32_t, DoriravViewCallbacks*);

// A live widget of type W named by a reference slot; never used before it
// is found among the application's widgets.
template <class W>
W& LiveWidget(RequestArguments& a, int slot, const char* what) {
    // The reference is only compared with the addresses of existing widgets, so an address that
    // names no live widget of type W ends in a refusal.
    const void* reference = a.Reference(slot);
    if (reference != nullptr) {
        for (QWidget* widget : QApplication::allWidgets())
            if (widget == reference)
                if (auto* typed = qobject_cast<W*>(widget)) return *typed;
    }
    // The text names the slot, so slot 2 gives "A2 is not a live combo box".
    throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, std::string("A") + char('0' + slot) + " is not a live " + what);
}

QVariant ItemData(const TOMEAbstractObject* item) {
    // An entry's data is the item's address as an integer, which is what findData compares and
    // what FindLiveAny later looks up.
    return QVariant::fromValue(reinterpret_cast<quintptr>(item));
}

template <class Items>
void FillCombo(QComboBox& combo, const Items& items, auto name) {
    // Replaces every entry: one per item, with text from `name` and the item's address as data.
    combo.clear();
    for (auto* item : items) combo.addItem(QString::fromStdString(name(*item)), ItemData(item));
}

}  // namespace

PluginWindow::PluginWindow(TfrmKARUMDIParent& window, std::vector<fs::path> folders)
    : QObject(&window), window_(window), folders_(std::move(folders)), requests_(window.Manager()),
      scope_(requests_) {
    // The destructor sets this back to null.
    requests_.SetWindow(this);
    window.SetCommandHandler(Command::ViewCustomViews, [this] { ExecuteCustomViewsCommand(); });
    window.SetPluginViewOpener([this](const QString& path) {
        std::string message;
        // An empty byte string opens the view without saved state.
        if (OpenPluginView(path.toStdString(), {}, message) == nullptr)
            window_.Host().ShowMessage(MessageKind::Error, message);
    });
    window.SetPluginViewRestorer(
        [this](const QString& path, DesktopReader& reader) { RestorePluginView(path, reader); });
}

PluginWindow::~PluginWindow() { requests_.SetWindow(nullptr); }

void PluginWindow::BuildToolsMenu() {
    QMenu* menu = window_.ToolsMenu();
    // Cleared first, so a later call rebuilds the menu instead of adding duplicates.
    menu->clear();
    tools_ = FindPlugins(folders_, DORIRAV_KIND_TOOL);
    for (const PluginDescription& tool : tools_) {
        QAction* action = menu->addAction(QString::fromStdString(tool.name));
        action->setToolTip(QString::fromStdString(tool.description));
        const fs::path path = tool.path;
        // The path is captured by value because tools_ is replaced on the next rebuild.
        connect(action, &QAction::triggered, this, [this, path] { StartTool(path); });
    }
}

void PluginWindow::StartTool(const fs::path& path) {
    // Pending edits are committed first, so the tool sees current data.
    window_.CommitEdits();
    std::string message;
    const std::optional<std::int32_t> answer = RunTool(path, requests_, message);
    // No answer means the tool could not be run; a nonzero answer is shown with the last request
    // failure; zero is silent.
    if (!answer) {
        window_.Host().ShowMessage(MessageKind::Error, message);
    } else if (*answer != 0) {
        window_.Host().ShowMessage(MessageKind::Warning, "The tool " + path.filename().string() + " answered " +
                                                             std::to_string(*answer) + ".\n" +
                                                             requests_.LastFailure());
    }
    window_.UpdateCommandStates();
}

std::vector<PluginDescription> PluginWindow::ListCustomViews() const {
    return FindPlugins(folders_, DORIRAV_KIND_VIEW);
}

void PluginWindow::ExecuteCustomViewsCommand() {
    std::vector<PluginDescription> views = ListCustomViews();
    if (views.empty()) {
        window_.Host().ShowMessage(MessageKind::Information, "There are no available custom views");
        return;
    }
    TfrmInstalledViewsDlg dialog(window_.Host(), std::move(views), &window_);
    // Cancel, or an accept without a selection, opens nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.Selected() == nullptr) return;
    std::string message;
    if (OpenPluginView(dialog.Selected()->path, {}, message) == nullptr)
        window_.Host().ShowMessage(MessageKind::Error, message);
}

PluginView* PluginWindow::OpenPluginView(const fs::path& path, const std::string& bytes, std::string& message) {
    const std::optional<PluginDescription> description = DescribePlugin(path, message);
    if (!description) return nullptr;
    if (description->kind != DORIRAV_KIND_VIEW) {
        message = "The plug-in " + description->path.string() + " is not a view";
        return nullptr;
    }
    const std::optional<PluginLibrary> library = PluginLibrary::Load(description->path, message);
    if (!library) return nullptr;
    // MakeView is called through the MakeViewFunction signature, so the plug-in must export it
    // with those parameters.
    auto makeView = reinterpret_cast<MakeViewFunction>(library->Symbol("MakeView"));
    if (makeView == nullptr) {
        message = "The plug-in " + description->path.string() + " has no MakeView";
        return nullptr;
    }
    auto* view = new PluginView(QString::fromStdString(description->path.string()),
                                QString::fromStdString(description->name));
    view->setWindowTitle(QString::fromStdString(description->name));
    // Zero-initialised, so any callback the plug-in leaves unset stays null and PluginView skips
    // it.
    DoriravViewCallbacks callbacks{};
    void* widget = makeView(RequestHost::Function(), view, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            static_cast<std::int32_t>(bytes.size()), &callbacks);
    view->SetCallbacks(callbacks);
    view->AdoptWidget(static_cast<QWidget*>(widget));
    // Fails when MakeView returned no widget. Deleting the view then still runs its closed
    // callback if the plug-in set one.
    if (!view->Initialise()) {
        message = "The plug-in " + description->path.string() + " made no view";
        delete view;
        return nullptr;
    }
    // The view is added to the window before it is sized, marked ready and shown.
    window_.AddView(view);
    // The plug-in's widget asks for its size through its size hint.
    view->resize(view->sizeHint());
    view->Ready = true;
    view->show();
    return view;
}

// Returns the path itself if that file exists, else the first folder that holds the same file
// name, else an empty path.
fs::path PluginWindow::ResolvePluginPath(const fs::path& path) const {
    std::error_code error;
    if (fs::is_regular_file(path, error)) return path;
    // A plug-in moved with the program is found by its file name.
    for (const fs::path& folder : folders_)
        if (fs::is_regular_file(folder / path.filename(), error)) return folder / path.filename();
    return {};
}

void PluginWindow::RestorePluginView(const QString& path, DesktopReader& reader) {
    // The record is read before any lookup, so the reader is past it even when the view is
    // skipped.
    const PluginViewRecord record = ReadPluginViewRecord(reader);
    const fs::path found = ResolvePluginPath(path.toStdString());
    // This default message is used when no file is found; OpenPluginView replaces it when it fails
    // itself.
    std::string message = "The plug-in " + path.toStdString() + " is not installed";
    PluginView* view = found.empty() ? nullptr : OpenPluginView(found, record.bytes, message);
    if (view == nullptr) {
        window_.ShowStatus(QString::fromStdString(message + "; its view was skipped"));
        return;
    }
    // Placement is applied only after the view exists and has been shown.
    view->ApplyPlacement(record.placement);
}

void PluginWindow::Handle(RequestArguments& a) {
    const std::int32_t code = a.Code();
    // Depends on the codes from DORIRAV_FillClassCombo to DORIRAV_SelectInCombo being consecutive.
    if ((code >= DORIRAV_FillClassCombo && code <= DORIRAV_SelectInCombo) || code == DORIRAV_FillDataTempList)
        HandleControls(a);
    else
        HandleViews(a);
}

void PluginWindow::HandleControls(RequestArguments& a) {
    TOMEManager& m = window_.Manager();
    const auto className = [](const TOMEClass& item) { return item.ClassName(); };
    const auto objectName = [](const TOMEDObject& item) { return item.ObjectName(); };
    switch (a.Code()) {
    case DORIRAV_FillClassCombo: {
        QComboBox& combo = LiveWidget<QComboBox>(a, 1, "combo box");
        // A nonzero byte in slot 2 is passed to ClassChoices as its flag.
        FillCombo(combo, m.ClassChoices(a.Byte(2) != 0), className);
        return;
    }
    case DORIRAV_FillModelCombo: {
        TOMEClass& owner = a.Item<TOMEClass>(1);
        QComboBox& combo = LiveWidget<QComboBox>(a, 2, "combo box");
        FillCombo(combo, owner.Models, [](const TOMEModel& item) { return item.Name; });
        return;
    }
    case DORIRAV_FillObjectCombo: {
        QComboBox& combo = LiveWidget<QComboBox>(a, 1, "combo box");
        TOMEDObject* selected = a.ItemOrNone<TOMEDObject>(2);
        FillCombo(combo, m.ObjectChoices(a.Byte(3) != 0), objectName);
        // findData gives -1 when the item is not listed, and that index leaves no entry current.
        if (selected != nullptr) combo.setCurrentIndex(combo.findData(ItemData(selected)));
        return;
    }
    case DORIRAV_GetComboSelection:
    case DORIRAV_GetListSelection: {
        QVariant data;
        if (a.Code() == DORIRAV_GetComboSelection) {
            data = LiveWidget<QComboBox>(a, 1, "combo box").currentData();
        } else if (QListWidgetItem* item = LiveWidget<QListWidget>(a, 1, "list").currentItem()) {
            data = item->data(Qt::UserRole);
        }
        // The entry's item may have been deleted since the control was filled.
        a.StoreReference(FindLiveAny(m.GetFileAccess(), reinterpret_cast<const void*>(data.value<quintptr>())));
        return;
    }
    case DORIRAV_SelectInCombo: {
        QComboBox& combo = LiveWidget<QComboBox>(a, 1, "combo box");
        const TOMEAbstractObject* item = FindLiveAny(m.GetFileAccess(), a.Reference(2));
        // A reference that FindLiveAny does not find is refused before the combo is touched.
        if (item == nullptr) throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A2 is not a live item");
        combo.setCurrentIndex(combo.findData(ItemData(item)));
        return;
    }
    case DORIRAV_FillDataTempList: {
        TOMEClass& owner = a.Item<TOMEClass>(1);
        QListWidget& list = LiveWidget<QListWidget>(a, 2, "list");
        list.clear();
        for (TOMEDataTemp* dataTemp : owner.DataTemplates) {
            // Entries are created with the list as their parent, so the clear() above removes them
            // on the next fill.
            auto* entry = new QListWidgetItem(QString::fromStdString(dataTemp->Name), &list);
            entry->setData(Qt::UserRole, ItemData(dataTemp));
        }
        return;
    }
    default: break;
    }
}

void PluginWindow::HandleViews(RequestArguments& a) {
    // A missing slot gives an empty caption.
    const auto title = [&a](int slot) { return a.Has(slot) ? QString::fromStdString(a.Text(slot)) : QString(); };
    const auto require = [&a](bool available) {
        // Every refused open is reported with DORIRAV_STATUS_NOT_AVAILABLE.
        if (!available) throw a.Refused(DORIRAV_STATUS_NOT_AVAILABLE, "is not available in this version of the window");
    };
    switch (a.Code()) {
    case DORIRAV_OpenValueView:
    case DORIRAV_OpenNumericView:
    case DORIRAV_OpenRasterView:
    case DORIRAV_OpenGraphView: {
        TOMEValue& value = a.Value(1);
        const QString caption = title(2);
        TfrmKARUMDIChild* view = nullptr;
        switch (a.Code()) {
        case DORIRAV_OpenValueView: require(CanOpenValueView(window_, value)); view = OpenValueView(window_, value, caption); break;
        case DORIRAV_OpenNumericView: require(CanOpenNumericView(window_)); view = OpenNumericView(window_, value, caption); break;
        case DORIRAV_OpenRasterView: require(CanOpenRasterView(window_)); view = OpenRasterView(window_, value, caption); break;
        default: require(CanOpenGraphView(window_)); view = OpenGraphView(window_, value, caption); break;
        }
        *static_cast<DoriravRef*>(a.ResultAddress()) = view;
        return;
    }
    case DORIRAV_OpenObjectDataView:
    case DORIRAV_OpenSystemView:
    case DORIRAV_OpenMessageLog:
    case DORIRAV_OpenModelFormula: {
        // The message log is the default; it has no subject, and only the object data view returns
        // its view.
        std::int32_t kind = view_kind::MessageLog;
        TOMEAbstractObject* subject = nullptr;
        if (a.Code() == DORIRAV_OpenObjectDataView) kind = view_kind::ObjectData, subject = &a.Item<TOMEDObject>(1);
        if (a.Code() == DORIRAV_OpenSystemView) kind = view_kind::System, subject = &a.Item<TOMEDObject>(1);
        if (a.Code() == DORIRAV_OpenModelFormula) kind = view_kind::ModelFormula, subject = &a.Item<TOMEModel>(1);
        require(window_.HasView(kind));
        TfrmKARUMDIChild* view = window_.OpenView(kind, subject);
        if (a.Code() == DORIRAV_OpenObjectDataView) *static_cast<DoriravRef*>(a.ResultAddress()) = view;
        return;
    }
    case DORIRAV_OpenImportWizard: {
        TOMEDataInst* instance = a.ItemOrNone<TOMEDataInst>(1);
        require(static_cast<bool>(window_.EntryPoints().importWizard));
        OpenImportWizard(window_, instance);
        return;
    }
    case DORIRAV_ResizeMatrix: {
        TOMEValue& value = a.Value(1);
        require(static_cast<bool>(window_.EntryPoints().resizeMatrix));
        ResizeMatrix(window_, value);
        return;
    }
    case DORIRAV_EditTemporalInformation: {
        TOMEValue& value = a.Value(1);
        require(static_cast<bool>(window_.EntryPoints().editTemporalInformation));
        EditTemporalInformation(window_, value, title(2));
        return;
    }
    case DORIRAV_EditLinks: {
        TOMEDObject* source = a.ItemOrNone<TOMEDObject>(1);
        TOMEDObject* destination = a.ItemOrNone<TOMEDObject>(2);
        // Slots 3 to 5 are optional, and a missing one passes null.
        TOMEDataInst* sourceData = a.Has(3) ? a.ItemOrNone<TOMEDataInst>(3) : nullptr;
        TOMEDataInst* destinationData = a.Has(4) ? a.ItemOrNone<TOMEDataInst>(4) : nullptr;
        TOMEDataLink* link = a.Has(5) ? a.ItemOrNone<TOMEDataLink>(5) : nullptr;
        require(static_cast<bool>(window_.EntryPoints().editLinks));
        EditLinks(window_, source, destination, sourceData, link, destinationData);
        return;
    }
    case DORIRAV_OpenRasterCopy: {
        const void* reference = a.Reference(1);
        TfrmKARUMDIChild* over = nullptr;
        // The reference must equal one of the window's open views; it is only compared.
        for (TfrmKARUMDIChild* view : window_.Views())
            if (view == reference) over = view;
        if (over == nullptr) throw a.Refused(DORIRAV_STATUS_INVALID_REFERENCE, "A1 is not an open view");
        TOMEValue& value = a.Value(2);
        const QString caption = title(3);
        const std::int32_t zoomSteps = a.Integer(4);
        require(static_cast<bool>(window_.EntryPoints().rasterCopy));
        // The zoom is kept between 0 and 16, so 20 becomes 16 and -3 becomes 0.
        OpenRasterCopy(window_, *over, value, caption, std::clamp(zoomSteps, 0, 16));
        return;
    }
    // Any other code is refused as not available.
    default: require(false);
    }
}

PluginWindow& RegisterPlugins(TfrmKARUMDIParent& window, const QString& programFolder) {
    // Owned by the window through its QObject parent. The Tools menu is built once here.
    auto* plugins = new PluginWindow(window, PluginFolders(programFolder.toStdString()));
    plugins->BuildToolsMenu();
    return *plugins;
}

}  // namespace dorirav::plugins
