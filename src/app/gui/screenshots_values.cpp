// The value views' tour on a run terrain project: the elevation and the
// flow accumulation as rasters with a continuous scheme, zoomed, a cell
// painted, the numeric view and back, the Resize matrix, scalar values and
// colour scheme dialogs, and a scheme saved, the project reopened and the
// scheme used again.
#include <QComboBox>
#include <QDir>
#include <cstdio>

#include "model/items.h"
#include "model/value.h"
#include "project/manager.h"
#include "screenshots.h"
#include "screenshots_camera.h"
#include "ui/frame/view_entry_points.h"
#include "ui/values/colour_scheme_dialog.h"
#include "ui/values/numeric_view.h"
#include "ui/values/raster_view.h"
#include "ui/values/value_dialogs.h"

namespace dorirav {

namespace {

// Instances without a template or a value are skipped, so nullptr means no usable instance has
// that template name.
TOMEDataInst* DataNamed(TOMEManager& manager, const std::string& name) {
    for (TOMEDataInst* instance : manager.GetFileAccess().DataInsts)
        if (instance->DataTemplate != nullptr && instance->DataTemplate->Name == name && instance->Value != nullptr)
            return instance;
    return nullptr;
}

// Dereferences Value, which DataNamed guarantees is not null.
QString TitleOf(const TOMEDataInst& instance) { return QString::fromStdString(instance.Value->LocationText()); }

TfrmRasterView* ContinuousRaster(TfrmKARUMDIParent& window, TOMEDataInst& instance, const QString& scheme) {
    auto* view = qobject_cast<TfrmRasterView*>(OpenRasterView(window, *instance.Value, TitleOf(instance)));
    // The scheme is loaded before AutoConfigure and the view redrawn only after both.
    if (view == nullptr) return nullptr;
    view->SetLegendMode(LegendMode::Continuous);
    if (!scheme.isEmpty()) view->LoadScheme(scheme);
    view->AutoConfigure();
    view->RefreshView();
    return view;
}

}  // namespace

int TakeValueScreenshots(TfrmKARUMDIParent& window, const QString& folder, const QString& project) {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Could not make the folder for the pictures\n");
        return 1;
    }
    Camera camera(folder);
    window.resize(1100, 750);
    window.OpenProjectFile(project);
    TOMEManager& manager = window.Manager();
    // Nothing is looked up when the project failed to open; both pointers then stay null.
    TOMEDataInst* elevation = window.ProjectOpen() ? DataNamed(manager, "Elevation") : nullptr;
    TOMEDataInst* accumulation = window.ProjectOpen() ? DataNamed(manager, "Accumulation") : nullptr;
    // Only the elevation is checked to be a matrix; the accumulation is only required to exist.
    if (elevation == nullptr || accumulation == nullptr || !elevation->Value->IsMatrix()) {
        std::fprintf(stderr, "The project holds no run terrain (Elevation and Accumulation matrices)\n");
        return 1;
    }
    // Closing the views the project opened with leaves only the tour's own views in the pictures.
    window.CloseAllViews();

    // As a new user first sees it: the default continuous scheme.
    TfrmRasterView* raster =
        qobject_cast<TfrmRasterView*>(OpenRasterView(window, *elevation->Value, TitleOf(*elevation)));
    camera.TakeView(window, raster, QStringLiteral("values-elevation-raster"));
    // The null check comes after the picture, so a missing raster still reaches the camera before
    // the tour stops with 1.
    if (raster == nullptr) return 1;
    for (int step = 0; step < 2; ++step) raster->ZoomIn();
    // The ramp selection is changed before the colour panels are refreshed, so the panels show it.
    raster->Legend().rampSelection = {1.0, kUndefinedSelection};
    raster->RefreshColourPanels();
    // A press and release at the same point with no move between them is a single left click on
    // the canvas at (100, 100).
    raster->Canvas()->Press(QPoint(100, 100), MouseButton::Left);
    raster->Canvas()->Release();
    camera.TakeView(window, raster, QStringLiteral("values-elevation-zoomed-painted"));

    raster->SwitchToNumeric();
    // The numeric view is found by kind and value and may be null, in which case the switch back
    // is not pictured.
    auto* numeric = qobject_cast<TfrmNumericView*>(window.FindView(view_kind::Numeric, elevation->Value));
    camera.TakeView(window, numeric, QStringLiteral("values-elevation-numeric"));
    if (numeric != nullptr) {
        numeric->SwitchToRaster();
        // The raster view is looked up again by kind rather than reusing raster.
        camera.TakeView(window, window.FindViewByKind(view_kind::Raster), QStringLiteral("values-elevation-back"));
    }

    TfrmResizeMatrixDlg resize(window.Host(), &window);
    resize.Prepare(*elevation->Value);
    camera.TakeDialog(resize, QStringLiteral("values-resize-matrix"));
    TfrmEditScalarsDlg scalars(window.Host(), &window);
    scalars.Prepare(*elevation->Object);
    camera.TakeDialog(scalars, QStringLiteral("values-edit-scalars"));

    window.CloseAllViews();
    // An empty scheme name leaves the continuous legend on its default scheme.
    TfrmRasterView* flow = ContinuousRaster(window, *accumulation, QString());
    if (flow == nullptr) return 1;
    // Accumulation grows by orders of magnitude: a ramp to a tenth of the
    // largest flow shows the channels.
    flow->Legend().minColour = 0xF0F0F0;
    flow->Legend().maxColour = 0x8B0000;
    // With a largest flow of 52,000 the ramp ends at 5,200.
    flow->Legend().maxNumber /= 10;
    TfrmConfigureColourSchemeDlg configure(manager.GetSettings(), window.Host(), &window);
    // The dialog is prepared from the legend already edited above, and the scheme saved as
    // Channels before the picture; the view then takes the dialog's settings.
    configure.Prepare(flow->Legend(), QString());
    configure.SaveSchemeAs(QStringLiteral("Channels"));
    camera.TakeDialog(configure, QStringLiteral("values-configure-colour-scheme"));
    flow->ApplySchemeDialog(configure);
    for (int step = 0; step < 2; ++step) flow->ZoomIn();
    camera.TakeView(window, flow, QStringLiteral("values-accumulation-raster"));

    // The scheme is kept with the project and used again after reopening.
    window.SaveProjectFile();
    window.CloseAllViews();
    window.Manager().CloseProject();
    window.OpenProjectFile(project);
    // The accumulation pointer from before CloseProject is not reused; it is found again in the
    // reopened project.
    accumulation = DataNamed(window.Manager(), "Accumulation");
    window.CloseAllViews();
    TfrmRasterView* again = accumulation != nullptr ? ContinuousRaster(window, *accumulation, QString()) : nullptr;
    if (again != nullptr) {
        // The scheme list is filled before Channels is loaded by name.
        again->FillSchemeList();
        again->LoadScheme(QStringLiteral("Channels"));
        for (int step = 0; step < 2; ++step) again->ZoomIn();
    }
    // again may be null, and the camera is still handed it.
    camera.TakeView(window, again, QStringLiteral("values-scheme-after-reopening"));

    window.CloseAllViews();
    window.Manager().CloseProject();
    // A failed picture makes the exit status 1 even when every step above went through.
    return camera.Failed() ? 1 : 0;
}

}  // namespace dorirav
