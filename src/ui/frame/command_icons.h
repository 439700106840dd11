#pragma once
// The pictures of the commands on the toolbars and in the menus, drawn at
// start: standard pictures for the file and edit commands, lettered tiles
// for the views.

#include <QIcon>

#include "ui/frame/command_table.h"

namespace dorirav {

// A null icon for commands without a picture.
QIcon CommandIcon(Command command);

// The program's own picture, shown in window captions.
QIcon ProgramIcon();

}  // namespace dorirav
