#pragma once

#include <QString>

namespace dorirav {

class Camera;
class TfrmKARUMDIParent;

// Opens `project` (a new project in a temporary folder when empty), shows
// each view and dialog in turn and saves a numbered picture of each into
// `folder`, then closes the project without saving. Returns the exit status.
int TakeScreenshots(TfrmKARUMDIParent& window, const QString& folder, const QString& project);

// The system diagram, the links view and dialogs and the import wizard.
void TakeSystemViews(TfrmKARUMDIParent& window, Camera& camera);
// The run manager (before, during and after a run), the run library and the
// run set-up dialogs.
void TakeRunViews(TfrmKARUMDIParent& window, Camera& camera);
// The graph view with its dialogs and the temporal data view.
void TakeGraphViews(TfrmKARUMDIParent& window, Camera& camera);

// The Tools menu, the installed views dialog and the tools plug-in's view.
void TakePluginViews(TfrmKARUMDIParent& window, Camera& camera);

// The value views on a run terrain project (data Elevation and
// Accumulation): rasters, the numeric view and their dialogs. The project
// is saved with a colour scheme added.
int TakeValueScreenshots(TfrmKARUMDIParent& window, const QString& folder, const QString& project);

}  // namespace dorirav
