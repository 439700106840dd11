#pragma once

#include <QString>

namespace dorirav {

class TfrmKARUMDIParent;

// Opens a new project in a temporary folder, shows each view and dialog in
// turn and saves a picture of each into `folder`. Returns the exit status.
int TakeScreenshots(TfrmKARUMDIParent& window, const QString& folder);

}  // namespace dorirav
