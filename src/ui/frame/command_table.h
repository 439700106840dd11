#pragma once
// Every command of the main menu and the toolbars: its action name, caption,
// hint and shortcut.

#include <span>

namespace dorirav {

enum class Command {
    FileNew, FileOpen, FileSave, FileSaveAs, FileSaveAsPassword, FileClose,
    ImportModelLibrary, ImportDataWizard, ExportModelLibrary,
    ImportDomainFile, ImportClassFile, ExportDomainFile, ExportClassFile,
    FilePrint, FilePrintPreview, FileProperties, FileExit,
    EditUndo, EditRedo, EditCut, EditCopy, EditPaste, EditFind, EditFindNext, EditReplace, EditPreferences,
    RunStart, RunDescription, RunDataToSave, RunObjectsToRun, RunMessages, RunCompileAll,
    RunRangeChecking, RunDisableUpdates,
    ViewSystem, ViewRunManager, ViewClassInformation, ViewObjectInformation, ViewRunLibrary,
    ViewDataTemplateList, ViewDataLinksList, ViewTemporalData, ViewGlobalData, ViewMessageLog,
    ViewCustomViews, ViewSpatialDataManager, ViewToolbarGeneral, ViewToolbarView,
    WindowCascade, WindowTile, WindowArrangeIcons, WindowMinimizeAll, WindowRefresh,
    HelpContents, HelpTutorials, HelpAbout,
    ViewValueAuto, ViewValueRaster, ViewValueNumeric, ViewValueGraph, ViewMultiGraph,
};

struct CommandInfo {
    Command command;
    const char* name;      // the action's object name
    const char* caption;
    const char* hint;      // empty when the command has none
    const char* shortcut;  // empty when the command has none
    bool checkable = false;
};

std::span<const CommandInfo> CommandTable();
const CommandInfo& InfoOf(Command command);

}  // namespace dorirav
