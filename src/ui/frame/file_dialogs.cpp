/*
 * Each public function fills a DialogRequest for one kind of file and passes it to Ask, which runs
 * a modal QFileDialog and returns the chosen path, or no value when the user cancels. The requests
 * differ only in title, filters, default extension, open or save mode, start folder, preset name
 * and initially selected filter; the project dialogs start in the Data folder below the current
 * working directory. Dialogs that list several save formats can make the default extension follow
 * the filter the user picks.
 */
#include "ui/frame/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>

namespace dorirav {

namespace {

// Shared by the open, new and save-as project dialogs; index 0 selects the project filter.
const QStringList kProjectFilters{QStringLiteral("DORIRavevid files (*.zud)"), QStringLiteral("Any file (*)")};

struct DialogRequest {
    QString title;
    QStringList filters;
    QString defaultSuffix;
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString folder;
    QString preset;
    int filterIndex = 0;
    // A name typed without an extension takes the chosen filter's.
    bool suffixFollowsFilter = false;
};

std::optional<QString> Ask(QWidget* parent, const DialogRequest& request) {
    QFileDialog dialog(parent, request.title, request.folder);
    dialog.setNameFilters(request.filters);
    // An index outside the filter list is ignored and the dialog keeps its own initial filter.
    if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
        dialog.selectNameFilter(request.filters.at(request.filterIndex));
    dialog.setAcceptMode(request.mode);
    // QFileDialog appends it when a typed name has no extension, e.g. "run1" becomes "run1.zud".
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setViewMode(QFileDialog::Detail);
    // Opening needs an existing file; saving an existing folder, and asks
    // before a file is overwritten.
    dialog.setFileMode(request.mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!request.preset.isEmpty()) dialog.selectFile(request.preset);
    // The pattern takes the first "*.ext" in the filter text: "CSV (comma delimited) (*.csv)"
    // gives csv, while "All files (*)" has no match and keeps the previous suffix.
    if (request.suffixFollowsFilter)
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(filter);
            if (match.hasMatch()) dialog.setDefaultSuffix(match.captured(1));
        });
    // Cancel, or an accept with no file, gives no value; otherwise the first selected path, as
    // ExistingFile and AnyFile allow only one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

// Resolved against the current working directory at each call; the folder is neither created nor
// checked here.
QString DataFolder() { return QDir::current().filePath(QStringLiteral("Data")); }

}  // namespace

std::optional<QString> AskOpenProject(QWidget* parent) {
    // Fields in declaration order: title, filters, suffix, mode, folder, preset, filter index;
    // suffixFollowsFilter stays false.
    return Ask(parent, {QStringLiteral("Open an existing project"), kProjectFilters, QStringLiteral("zud"),
                        QFileDialog::AcceptOpen, DataFolder(), QString(), 0});
}

std::optional<QString> AskNewProject(QWidget* parent) {
    return Ask(parent, {QStringLiteral("Create a new project"), kProjectFilters, QStringLiteral("zud"),
                        QFileDialog::AcceptSave, DataFolder(), QString(), 0});
}

std::optional<QString> AskSaveProjectAs(QWidget* parent, const QString& currentPath) {
    // currentPath is preselected, so the user starts from the project's present name.
    return Ask(parent, {QStringLiteral("Save project as"), kProjectFilters, QStringLiteral("zud"),
                        QFileDialog::AcceptSave, DataFolder(), currentPath, 0});
}

// filterIndex chooses which filter starts selected (0 domain, 1 class); the empty folder leaves
// the start folder to QFileDialog.
std::optional<QString> AskImportFile(QWidget* parent, const QString& defaultSuffix, int filterIndex) {
    return Ask(parent, {QStringLiteral("Import data"),
                        {QStringLiteral("Domain files (*.dom)"), QStringLiteral("Class files (*.cls)")},
                        defaultSuffix, QFileDialog::AcceptOpen, QString(), QString(), filterIndex});
}

// As AskImportFile, with a third filter at index 2 for text files.
std::optional<QString> AskExportFile(QWidget* parent, const QString& defaultSuffix, int filterIndex) {
    return Ask(parent, {QStringLiteral("Export data"),
                        {QStringLiteral("Domain files (*.dom)"), QStringLiteral("Class files (*.cls)"),
                         QStringLiteral("Text files (*.txt)")},
                        defaultSuffix, QFileDialog::AcceptSave, QString(), QString(), filterIndex});
}

std::optional<QString> AskImportValueFile(QWidget* parent) {
    // Built field by field, so unset fields keep their defaults: open mode, no folder, no preset,
    // first filter.
    DialogRequest request;
    request.title = QStringLiteral("Import value");
    request.filters = {QStringLiteral("VOZE data files (*.val)")};
    request.defaultSuffix = QStringLiteral("val");
    return Ask(parent, request);
}

std::optional<QString> AskExportValueFile(QWidget* parent) {
    DialogRequest request;
    request.title = QStringLiteral("Export value");
    request.filters = {QStringLiteral("Formatted Text (space delimited) (*.prn)"),
                       QStringLiteral("CSV (comma delimited) (*.csv)"), QStringLiteral("Text (tab delimited) (*.txt)"),
                       QStringLiteral("VOZE data files (*.val)")};
    request.defaultSuffix = QStringLiteral("prn");
    request.mode = QFileDialog::AcceptSave;
    request.suffixFollowsFilter = true;
    return Ask(parent, request);
}

// No default extension and no suffix following, since this dialog only opens existing files.
std::optional<QString> AskImportRasterFile(QWidget* parent) {
    DialogRequest request;
    request.title = QStringLiteral("Import raster");
    request.filters = {QStringLiteral("Rasters (*.tif *.tiff *.asc *.img *.vrt *.nc *.bil *.dem *.hgt)"),
                       QStringLiteral("All files (*)")};
    return Ask(parent, request);
}

// Picking the ASCII grid filter switches the default extension from tif to asc.
std::optional<QString> AskExportRasterFile(QWidget* parent) {
    DialogRequest request;
    request.title = QStringLiteral("Export raster");
    request.filters = {QStringLiteral("GeoTIFF (*.tif)"), QStringLiteral("ESRI ASCII grid (*.asc)")};
    request.defaultSuffix = QStringLiteral("tif");
    request.mode = QFileDialog::AcceptSave;
    request.suffixFollowsFilter = true;
    return Ask(parent, request);
}

std::optional<QString> AskSaveModelLibrary(QWidget* parent, const QString& name) {
    return Ask(parent, {QStringLiteral("Save model library"),
                        {QStringLiteral("VOZE Model Libraries (*.mdl)"), QStringLiteral("All files (*)")},
                        QStringLiteral("mdl"), QFileDialog::AcceptSave, QString(), name, 0});
}

std::optional<QString> AskModelLibrary(QWidget* parent) {
    return Ask(parent, {QStringLiteral("Install model library..."),
                        {QStringLiteral("VOZE Model Libraries (*.mdl)"), QStringLiteral("Any file (*)")},
                        QStringLiteral("mdl"), QFileDialog::AcceptOpen, QString(), QString(), 0});
}

}  // namespace dorirav
