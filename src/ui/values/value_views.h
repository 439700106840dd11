#pragma once
// The program's value views: registers the numeric view (and, as they are
// built, the raster view) with the window and installs the openers behind
// the value entry points: the numeric view, the Resize matrix dialog and
// the scalar values dialog.

#include <QRect>

class QMdiSubWindow;

namespace dorirav {

class TfrmKARUMDIParent;

void RegisterValueViews(TfrmKARUMDIParent& frame);

// Switching between the numeric and the raster form of a value: the new
// view takes the place the old one had before the new one opened (opening
// a view restores a maximized one), and the old one closes.
struct ViewPlace {
    QRect rect;
    bool maximized = false;
};
ViewPlace PlaceOf(const QMdiSubWindow& view);
void ReplaceView(QMdiSubWindow& replaced, const ViewPlace& place, QMdiSubWindow& replacement);

}  // namespace dorirav
