#pragma once
// The pictures of the commands on the toolbars and in the menus: symbolic
// icons built into the program (icons/), drawn from their outlines at
// whatever size and pixel density they are shown, in a colour per group of
// commands, and greyed when disabled.

#include <QColor>
#include <QIcon>

#include "ui/frame/command_table.h"

namespace dorirav {

// Ink colours of the command groups.
namespace icon_ink {
inline const QColor General(46, 52, 54);
inline const QColor Run(30, 130, 60);
inline const QColor Views(40, 90, 160);
inline const QColor Values(170, 90, 20);
inline const QColor Stop(180, 40, 30);
}  // namespace icon_ink

// A built-in icon by its file name without ".svg" ("go-next"), drawn in
// `ink`; a null icon for a name that is not built in.
QIcon BuiltInIcon(const QString& name, const QColor& ink = icon_ink::General);

// Every command has a picture.
QIcon CommandIcon(Command command);

// The program's own picture, shown in window captions.
QIcon ProgramIcon();

}  // namespace dorirav
