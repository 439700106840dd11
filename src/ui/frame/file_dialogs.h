#pragma once
// The file dialogs of the main window, each with its title, filters and
// default extension. All show their file list in the details view. No value
// when the person cancels.

#include <QString>
#include <optional>

class QWidget;

namespace dorirav {

// Project files; the dialogs start in "Data" below the current folder.
std::optional<QString> AskOpenProject(QWidget* parent);
std::optional<QString> AskNewProject(QWidget* parent);
std::optional<QString> AskSaveProjectAs(QWidget* parent, const QString& currentPath);

// The file to import; `filterIndex` 0 domain files, 1 class files, with
// `defaultSuffix` added to a name typed without one.
std::optional<QString> AskImportFile(QWidget* parent, const QString& defaultSuffix, int filterIndex);

// The file to export to; `filterIndex` 0 domain files, 1 class files,
// 2 text files, with `defaultSuffix` added to a name typed without one.
std::optional<QString> AskExportFile(QWidget* parent, const QString& defaultSuffix, int filterIndex);

// A value file to read (.val), and the file to write a value to in one of
// the export forms (.prn, .csv, .txt, .val).
std::optional<QString> AskImportValueFile(QWidget* parent);
std::optional<QString> AskExportValueFile(QWidget* parent);

// A raster GDAL reads, and the file to write a raster to (.tif or .asc).
std::optional<QString> AskImportRasterFile(QWidget* parent);
std::optional<QString> AskExportRasterFile(QWidget* parent);

// A model library to install.
std::optional<QString> AskModelLibrary(QWidget* parent);
// Where to write a model library, preset with `name`.
std::optional<QString> AskSaveModelLibrary(QWidget* parent, const QString& name);

}  // namespace dorirav
