/*
 * Registers the numeric and raster view factories with the main window. It also fills the entry
 * points through which other code opens a value in a view, opens a raster copy over an existing
 * view, or runs the resize and scalar dialogs. OpenRasterOf serves both raster entry points,
 * setting up the value, colours, zoom and an in-area position. ReplaceView closes one view and
 * gives another its place and maximized state.
 */
#include "ui/values/value_views.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <optional>

#include "project/manager.h"
#include "ui/frame/main_window.h"
#include "ui/values/numeric_view.h"
#include "ui/values/raster_view.h"
#include "ui/values/value_dialogs.h"

namespace dorirav {

namespace {

// A new raster view of the value in the default continuous colours, zoomed
// so that the matrix is about 150 pixels wide, or zoomed `zoomSteps` times.
TfrmKARUMDIChild* OpenRasterOf(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title,
                               std::optional<int> zoomSteps) {
    // A non-matrix or zero-width value opens nothing, which also keeps the division below away
    // from zero.
    if (!value.IsMatrix() || value.Width() < 1) return nullptr;
    auto* view = new TfrmRasterView(frame);
    frame.AddView(view);
    view->Ready = true;
    view->SetTitlePrefix(title);
    view->SetValue(&value);
    // A view that fails to initialise is closed and not returned.
    if (!view->Initialise()) {
        view->close();
        return nullptr;
    }
    view->UseDefaultScheme();
    // Without a given count, a width of 30 gives 150 / 30 = 5 zoom steps; widths over 150 give
    // none.
    const int steps = zoomSteps.value_or(150 / value.Width());
    for (int step = 0; step < steps; ++step) view->ZoomIn();
    // Kept inside the document area, as the window keeps its other views.
    const QSize area = view->mdiArea() != nullptr ? view->mdiArea()->viewport()->size() : QSize(640, 480);
    // The default 640 by 480 is shrunk to fit the document area.
    view->resize(QSize(640, 480).boundedTo(area));
    view->show();
    // Each coordinate is clamped so the window fits; a window wider or taller than the area is
    // pinned at 0.
    view->move(std::clamp(view->x(), 0, std::max(0, area.width() - view->width())),
               std::clamp(view->y(), 0, std::max(0, area.height() - view->height())));
    return view;
}

}  // namespace

ViewPlace PlaceOf(const QMdiSubWindow& view) { return {view.geometry(), view.isMaximized()}; }

void ReplaceView(QMdiSubWindow& replaced, const ViewPlace& place, QMdiSubWindow& replacement) {
    replaced.close();
    if (place.maximized) {
        // Marked maximized by the area already, it may keep the size it
        // opened with: it is laid out afresh.
        replacement.showNormal();
        replacement.showMaximized();
    } else {
        replacement.setGeometry(place.rect);
    }
}

void RegisterValueViews(TfrmKARUMDIParent& frame) {
    frame.RegisterView(view_kind::Numeric, [](TfrmKARUMDIParent& owner) { return new TfrmNumericView(owner); });
    ViewEntryPoints& open = frame.EntryPoints();
    open.numeric = [&frame](TOMEValue& value, const QString& title) -> TfrmKARUMDIChild* {
        auto* view = qobject_cast<TfrmNumericView*>(frame.OpenView(view_kind::Numeric, &value));
        if (view == nullptr) return nullptr;
        view->SetTitlePrefix(title);
        // The refresh notice fills the view after its title prefix is set.
        view->ProjectChanged(kind::Refresh, nullptr);
        return view;
    };
    frame.RegisterView(view_kind::Raster, [](TfrmKARUMDIParent& owner) { return new TfrmRasterView(owner); });
    open.raster = [&frame](TOMEValue& value, const QString& title) -> TfrmKARUMDIChild* {
        return OpenRasterOf(frame, value, title, std::nullopt);
    };
    open.rasterCopy = [&frame](TfrmKARUMDIChild& over, TOMEValue& value, const QString& title,
                               int zoomSteps) -> TfrmKARUMDIChild* {
        TfrmKARUMDIChild* view = OpenRasterOf(frame, value, title, zoomSteps);
        // The copy takes the geometry of the view it opens over.
        if (view != nullptr) view->setGeometry(over.geometry());
        return view;
    };
    open.resizeMatrix = [&frame](TOMEValue& value) {
        TfrmResizeMatrixDlg dialog(frame.Host(), &frame);
        dialog.Prepare(value);
        // True only when OK was accepted, which happens only after Apply succeeded.
        return dialog.exec() == QDialog::Accepted;
    };
    open.editScalars = [&frame](TOMEDObject& object) {
        TfrmEditScalarsDlg dialog(frame.Host(), &frame);
        dialog.Prepare(object);
        return dialog.exec() == QDialog::Accepted;
    };
}

}  // namespace dorirav
