/*
 * Builds single-colour icons from SVG outlines compiled into the program's resources. BuiltInIcon
 * turns a file name into a resource path, checks that the file exists and parses, and wraps a
 * shared renderer in TintedSvgEngine, which repaints the outline in one ink each time Qt asks for
 * a pixmap. CommandIcon maps a Command to its file name and ink group through the kPictures table,
 * then calls BuiltInIcon. BuiltInIcon and ProgramIcon both register the resources first, so
 * whichever runs first finds them.
 */
#include "ui/frame/command_icons.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>
#include <memory>

// Resources of a static library are registered by hand, once.
static void RegisterIconResources() {
    // The static local's initializer runs once, on the first call, so later calls cost only a
    // check; the function stays outside the namespace as Q_INIT_RESOURCE requires.
    static const bool registered = [] {
        Q_INIT_RESOURCE(command_icons);
        return true;
    }();
    (void)registered;
}

namespace dorirav {

namespace {

using enum Command;

// Draws an outline picture filled with one colour: the ink, or grey with
// less opacity for a disabled command.
class TintedSvgEngine final : public QIconEngine {
public:
    // The renderer is shared, not copied, between this engine and its clones.
    TintedSvgEngine(std::shared_ptr<QSvgRenderer> renderer, QColor ink)
        : renderer_(std::move(renderer)), ink_(std::move(ink)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // Uses the paint device's pixel ratio, e.g. 2.0 on a high-density screen, so the outline
        // is rasterised at full resolution; without a device it uses 1.0.
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A pixmap asked for without a device is made at ratio 1.
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // Sized in device pixels: 24×24 at scale 2.0 gives a 48×48 image, and the ratio set below
        // makes it lay out as 24×24 again.
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        // Starts transparent so only the outline's pixels carry alpha for the fill below.
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // The outline is stretched over the whole image, so its aspect follows the requested
            // size.
            renderer_->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
            // SourceIn keeps each pixel's coverage from the outline and replaces its colour,
            // giving the shape in one ink while transparent pixels stay transparent.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // The disabled grey has alpha 110 of 255 and SourceIn multiplies it by the outline's
            // alpha, so a fully covered pixel ends at about 43% opacity.
            QColor ink = mode == QIcon::Disabled ? QColor(128, 128, 128, 110) : ink_;
            painter.fillRect(image.rect(), ink);
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    // Vector pictures fit any size, so the requested size is returned unchanged.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new TintedSvgEngine(renderer_, ink_); }

private:
    std::shared_ptr<QSvgRenderer> renderer_;
    QColor ink_;
};

// One row per command: the resource file name without ".svg" and a pointer to its group's ink,
// read when the icon is built.
struct CommandPicture {
    Command command;
    const char* name;
    const QColor* ink;
};

// Searched in order by CommandIcon; one picture file may serve several commands, as
// package-x-generic does for both model library commands.
const CommandPicture kPictures[] = {
    {FileNew, "document-new", &icon_ink::General},
    {FileOpen, "document-open", &icon_ink::General},
    {FileSave, "document-save", &icon_ink::General},
    {FileSaveAs, "document-save-as", &icon_ink::General},
    {FileSaveAsPassword, "dialog-password", &icon_ink::General},
    {FileClose, "window-close", &icon_ink::General},
    {ImportModelLibrary, "package-x-generic", &icon_ink::General},
    {ImportDataWizard, "insert-object", &icon_ink::Values},
    {ExportModelLibrary, "package-x-generic", &icon_ink::General},
    {ImportDomainFile, "x-office-document", &icon_ink::General},
    {ImportClassFile, "text-x-generic", &icon_ink::General},
    {ExportDomainFile, "x-office-document", &icon_ink::General},
    {ExportClassFile, "text-x-generic", &icon_ink::General},
    {FilePrint, "document-print", &icon_ink::General},
    {FilePrintPreview, "document-print-preview", &icon_ink::General},
    {FileProperties, "document-properties", &icon_ink::General},
    {FileExit, "application-exit", &icon_ink::General},
    {EditUndo, "edit-undo", &icon_ink::General},
    {EditRedo, "edit-redo", &icon_ink::General},
    {EditCut, "edit-cut", &icon_ink::General},
    {EditCopy, "edit-copy", &icon_ink::General},
    {EditPaste, "edit-paste", &icon_ink::General},
    {EditFind, "edit-find", &icon_ink::General},
    {EditFindNext, "go-down", &icon_ink::General},
    {EditReplace, "edit-find-replace", &icon_ink::General},
    {EditPreferences, "preferences-system", &icon_ink::General},
    {RunStart, "media-playback-start", &icon_ink::Run},
    {RunDescription, "document-edit", &icon_ink::Run},
    {RunDataToSave, "bookmark-new", &icon_ink::Run},
    {RunObjectsToRun, "checkbox-checked", &icon_ink::Run},
    {RunMessages, "chat-message-new", &icon_ink::Run},
    {RunCompileAll, "system-run", &icon_ink::Run},
    {RunRangeChecking, "error-correct", &icon_ink::Run},
    {RunDisableUpdates, "view-conceal", &icon_ink::Run},
    {ViewSystem, "network-workgroup", &icon_ink::Views},
    {ViewRunManager, "preferences-system-time", &icon_ink::Views},
    {ViewClassInformation, "view-list-bullet", &icon_ink::Views},
    {ViewObjectInformation, "view-grid", &icon_ink::Views},
    {ViewRunLibrary, "emblem-documents", &icon_ink::Views},
    {ViewDataTemplateList, "view-list", &icon_ink::Views},
    {ViewDataLinksList, "insert-link", &icon_ink::Views},
    {ViewTemporalData, "x-office-calendar", &icon_ink::Views},
    {ViewGlobalData, "go-home", &icon_ink::Views},
    {ViewMessageLog, "dialog-information", &icon_ink::Views},
    {ViewCustomViews, "application-x-addon", &icon_ink::Views},
    {ViewSpatialDataManager, "find-location", &icon_ink::Views},
    {ViewToolbarGeneral, "view-more-horizontal", &icon_ink::General},
    {ViewToolbarView, "sidebar-show", &icon_ink::General},
    {WindowCascade, "view-paged", &icon_ink::General},
    {WindowTile, "view-dual", &icon_ink::General},
    {WindowArrangeIcons, "view-app-grid", &icon_ink::General},
    {WindowMinimizeAll, "window-minimize", &icon_ink::General},
    {WindowRefresh, "view-refresh", &icon_ink::General},
    {HelpContents, "help-contents", &icon_ink::General},
    {HelpTutorials, "help-faq", &icon_ink::General},
    {HelpAbout, "help-about", &icon_ink::General},
    {ViewValueAuto, "zoom-fit-best", &icon_ink::Values},
    {ViewValueRaster, "image-x-generic", &icon_ink::Values},
    {ViewValueNumeric, "x-office-spreadsheet", &icon_ink::Values},
    {ViewValueGraph, "x-office-presentation", &icon_ink::Values},
    {ViewMultiGraph, "view-continuous", &icon_ink::Values},
};

}  // namespace

QIcon BuiltInIcon(const QString& name, const QColor& ink) {
    RegisterIconResources();
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    // A name with no resource file yields a null icon rather than an engine with nothing to draw.
    if (!QFile::exists(path)) return {};
    auto renderer = std::make_shared<QSvgRenderer>(path);
    // A file that exists but does not parse as SVG also gives a null icon.
    if (!renderer->isValid()) return {};
    return QIcon(new TintedSvgEngine(std::move(renderer), ink));
}

QIcon CommandIcon(Command command) {
    // A linear scan; the first row with the command wins, and a command without a row gets a null
    // icon.
    for (const CommandPicture& picture : kPictures)
        if (picture.command == command) return BuiltInIcon(QString::fromLatin1(picture.name), *picture.ink);
    return {};
}

// The program's own icon, the one the desktop entry shows.
QIcon ProgramIcon() {
    RegisterIconResources();
    // Not tinted: the program icon keeps the colours of its own SVG.
    return QIcon(QStringLiteral(":/icons/dorirav.svg"));
}

}  // namespace dorirav
