#pragma once
// The pictures of the system view's mode toolbar.

#include <QIcon>

#include "ui/system/diagram_canvas.h"

namespace dorirav {

QIcon ModeIcon(DiagramMode mode);
// The Enable button: objects that run, or a mix of running and excluded.
QIcon EnableIcon(bool mixed);

}  // namespace dorirav
