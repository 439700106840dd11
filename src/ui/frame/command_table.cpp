/*
 * Holds one fixed, compile-time table with a row per menu and toolbar command, and offers two ways
 * to reach it: CommandTable hands out every row in the order written, for code that builds all the
 * actions, and InfoOf finds the row of a single command. The rows carry only text and a checkable
 * flag; nothing here creates actions. Both functions read the same static storage, so the data
 * lives for the whole program and needs no setup or order of calls.
 */
#include "ui/frame/command_table.h"

#include <algorithm>
#include <array>

namespace dorirav {

namespace {

using enum Command;

// The element type is deduced from the rows. Row order follows the Command enum, though InfoOf
// searches by value and does not rely on it. In Qt's convention an & in a caption marks the next
// letter as the mnemonic, e.g. "E&xit" underlines x. Only the four rows that pass true as the last
// field (range checking, disable updates and the two toolbar switches) are on/off commands; every
// other row keeps checkable false. Missing hints and shortcuts are written as "".
constexpr std::array kCommands{
    CommandInfo{FileNew, "ActnFileNew", "&New", "Create a new project", ""},
    CommandInfo{FileOpen, "ActnFileOpen", "&Open", "Open an existing project", ""},
    CommandInfo{FileSave, "ActnFileSave", "&Save", "Save the current project", ""},
    CommandInfo{FileSaveAs, "ActnFileSaveAs", "Save &As...", "Save current project as...", ""},
    CommandInfo{FileSaveAsPassword, "ActnFileSaveAsPassword", "Save as Pass&word...", "", ""},
    CommandInfo{FileClose, "ActnFileClose", "&Close", "Close current project", ""},
    CommandInfo{ImportModelLibrary, "ActnImportModelLibrary", "&Model library...", "", ""},
    CommandInfo{ImportDataWizard, "ActnImportDataWizard", "&Data import wizard...",
                "Use the Data Wizard to import a value", ""},
    CommandInfo{ExportModelLibrary, "ActnExportModelLibrary", "&Model library...", "", ""},
    CommandInfo{ImportDomainFile, "ActnImportDomainFile", "D&omain file...",
                "Replace the project by the one a domain file describes", ""},
    CommandInfo{ImportClassFile, "ActnImportClassFile", "&Class file...",
                "Add the classes of a class file to the project", ""},
    CommandInfo{ExportDomainFile, "ActnExportDomainFile", "D&omain file...",
                "Write the whole project to a domain file", ""},
    CommandInfo{ExportClassFile, "ActnExportClassFile", "&Class file...",
                "Write the project's classes to a class file", ""},
    CommandInfo{FilePrint, "ActnFilePrint", "&Print...", "Print the active window", ""},
    CommandInfo{FilePrintPreview, "ActnFilePrintPreview", "Print P&review...",
                "Show the print preview for the active window", ""},
    CommandInfo{FileProperties, "ActnFileProperties", "Properties", "Display properties of the open project", ""},
    CommandInfo{FileExit, "ActnFileExit", "E&xit", "Exit VOZE", ""},
    CommandInfo{EditUndo, "ActnEditUndo", "&Undo", "Undo the last change", "Ctrl+Z"},
    CommandInfo{EditRedo, "ActnEditRedo", "&Redo", "Redo the last undo operation", "Ctrl+Shift+Z"},
    CommandInfo{EditCut, "ActnEditCut", "Cu&t", "Cut to clipboard", ""},
    CommandInfo{EditCopy, "ActnEditCopy", "&Copy", "", ""},
    CommandInfo{EditPaste, "ActnEditPaste", "&Paste", "Paste from clipboard", ""},
    CommandInfo{EditFind, "ActnEditFind", "&Find...", "Find specified text", "Ctrl+F"},
    CommandInfo{EditFindNext, "ActnEditFindNext", "Find &Next", "Search for specified text again", "F3"},
    CommandInfo{EditReplace, "ActnEditReplace", "R&eplace...", "Find and replace specified text", ""},
    CommandInfo{EditPreferences, "ActnEditPreferences", "&Preferences...", "Customise VOZE", ""},
    CommandInfo{RunStart, "ActnRunStart", "&Start", "Start/stop a model run", ""},
    CommandInfo{RunDescription, "ActnRunDescription", "&Run description...",
                "Change the description for the next run", ""},
    CommandInfo{RunDataToSave, "ActnRunDataToSave", "&Data to save...",
                "Configure what data to save during a model run", ""},
    CommandInfo{RunObjectsToRun, "ActnRunObjectsToRun", "&Objects to run...", "Configure the objects to run", ""},
    CommandInfo{RunMessages, "ActnRunMessages", "Run m&essages...", "", ""},
    CommandInfo{RunCompileAll, "ActnRunCompileAll", "Compile all &models", "Compile all the models one at a time", ""},
    CommandInfo{RunRangeChecking, "ActnRunRangeChecking", "Range &checking",
                "Enable/disable range checking when running the models", "", true},
    CommandInfo{RunDisableUpdates, "ActnRunDisableUpdates", "Disable &updates",
                "Disable/enable the updating of views when running the models - disabling makes runs faster", "",
                true},
    CommandInfo{ViewSystem, "ActnViewSystem", "&System", "Open a view of the system", ""},
    CommandInfo{ViewRunManager, "ActnViewRunManager", "&Run Manager", "Open the run manager view", ""},
    CommandInfo{ViewClassInformation, "ActnViewClassInformation", "&Class Information",
                "Open a view of class information", ""},
    CommandInfo{ViewObjectInformation, "ActnViewObjectInformation", "&Object Information",
                "Open a view of object information", ""},
    CommandInfo{ViewRunLibrary, "ActnViewRunLibrary", "Run &Library", "Open a view of the run library", ""},
    CommandInfo{ViewDataTemplateList, "ActnViewDataTemplateList", "&Data Template List",
                "Show a list of all data templates in the project", ""},
    CommandInfo{ViewDataLinksList, "ActnViewDataLinksList", "&Data Links List",
                "Show a list of all data links in the project", ""},
    CommandInfo{ViewTemporalData, "ActnViewTemporalData", "&Temporal Data", "Show a Gantt chart of the temporal data",
                ""},
    CommandInfo{ViewGlobalData, "ActnViewGlobalData", "&Global Data", "Open a view of the global data", ""},
    CommandInfo{ViewMessageLog, "ActnViewMessageLog", "&Message Log", "Open the message log window", ""},
    CommandInfo{ViewCustomViews, "ActnViewCustomViews", "Custom Views...", "Open a custom view", ""},
    CommandInfo{ViewSpatialDataManager, "ActnViewSpatialDataManager", "S&patial Data Manager...",
                "Open the spatial data manager", ""},
    CommandInfo{ViewToolbarGeneral, "ActnViewToolbarGeneral", "&General", "Turn the general toolbar on/off", "",
                true},
    CommandInfo{ViewToolbarView, "ActnViewToolbarView", "&View", "Turn the view toolbar on/off", "", true},
    CommandInfo{WindowCascade, "ActnWindowCascade", "&Cascade", "Arrange windows to overlap", ""},
    CommandInfo{WindowTile, "ActnWindowTile", "&Tile", "Arrange windows without overlap", ""},
    CommandInfo{WindowArrangeIcons, "ActnWindowArrangeIcons", "&Arrange Icons",
                "Arrange window icons at bottom of main window", ""},
    CommandInfo{WindowMinimizeAll, "ActnWindowMinimizeAll", "&Minimize All", "Minimize all windows", ""},
    CommandInfo{WindowRefresh, "ActnWindowRefresh", "&Refresh", "Update all the windows", "F5"},
    CommandInfo{HelpContents, "ActnHelpContents", "&Contents", "Open the VOZE help system", "F1"},
    CommandInfo{HelpTutorials, "ActnHelpTutorials", "Tutorials", "", ""},
    CommandInfo{HelpAbout, "ActnHelpAbout", "&About...", "Show information about VOZE", ""},
    CommandInfo{ViewValueAuto, "ActnViewAuto", "&Auto View", "View value automatically", ""},
    CommandInfo{ViewValueRaster, "ActnViewRaster", "&Raster View", "View value as a raster", ""},
    CommandInfo{ViewValueNumeric, "ActnViewNumeric", "&Numeric View", "View value as numeric", ""},
    CommandInfo{ViewValueGraph, "ActnViewGraph", "&Graph View", "View value as a graph", ""},
    CommandInfo{ViewMultiGraph, "ActnViewMultiGraph", "&Multi-Graph View", "Make a graph of multiple data", ""},
};

}  // namespace

// The span views the static array, so it never dangles; its length is the table's row count and
// its order is the order written above.
std::span<const CommandInfo> CommandTable() { return kCommands; }

// A linear search by command value, returning a reference into the static table that stays valid
// for the program's whole run. With the rows in enum order, looking up EditUndo compares eighteen
// rows before it returns.
const CommandInfo& InfoOf(Command command) {
    // Dereferenced without a check, so every command looked up must have a row in kCommands.
    return *std::find_if(kCommands.begin(), kCommands.end(),
                         [command](const CommandInfo& info) { return info.command == command; });
}

}  // namespace dorirav
