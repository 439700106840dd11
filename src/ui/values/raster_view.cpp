/*
 * Shows one matrix value as an editable raster in a child window of the main frame. Its legend is
 * passed by reference to both the canvas and the legend box, so all three share the same colours
 * and button selections. Commands reach the canvas (zoom, tool, grid), the legend (mode, schemes,
 * auto configuration) and the two panels showing what each button paints. After a legend change
 * the usual order is the legend box's Redraw, then RefreshView, then RefreshColourPanels. The
 * state is saved to and loaded from a desktop record in one fixed field order. Project notices
 * repaint a cell or the whole view, or close it when its value is removed.
 */
#include "ui/values/raster_view.h"

#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "project/manager.h"
#include "ui/frame/file_dialogs.h"
#include "ui/frame/main_window.h"
#include "ui/frame/run_guard.h"
#include "ui/frame/view_entry_points.h"
#include "ui/frame/view_utilities.h"
#include "ui/structure/object_views_values.h"
#include "ui/structure/value_drag.h"
#include "ui/values/colour_scheme_dialog.h"
#include "ui/values/colour_schemes.h"
#include "ui/values/picture_printing.h"
#include "ui/values/raster_legend_box.h"
#include "ui/values/value_views.h"

namespace dorirav {

namespace {

constexpr int kPanelWidth = 210;

// A stored record may supply only the four dock areas; any other number keeps the toolbar where it
// is.
Qt::ToolBarArea AreaOf(std::int32_t stored, Qt::ToolBarArea fallback) {
    switch (stored) {
    case Qt::LeftToolBarArea: case Qt::RightToolBarArea: case Qt::TopToolBarArea: case Qt::BottomToolBarArea:
        return Qt::ToolBarArea(stored);
    default: return fallback;
    }
}

void ReadToolbar(DesktopReader& reader, QMainWindow& body, QToolBar& toolbar) {
    const DesktopToolbarState state = reader.ReadToolbarState();
    // Adding a toolbar the body already holds moves it to the stored area.
    body.addToolBar(AreaOf(state.area, body.toolBarArea(&toolbar)), &toolbar);
    toolbar.setVisible(state.visible);
}

void WriteToolbar(DesktopWriter& writer, QMainWindow& body, QToolBar& toolbar) {
    writer.WriteToolbarState({static_cast<std::int32_t>(body.toolBarArea(&toolbar)), 0, !toolbar.isHidden()});
}

// A class or palette count that no sound record holds.
std::int32_t ReadCount(DesktopReader& reader) {
    const std::int32_t count = reader.ReadInt32();
    // A count outside 0..200 aborts the whole load before any of the record reaches the view.
    if (count < 0 || count > kMaxClasses) throw EDesktopFormat("The desktop file holds a damaged raster view record");
    return count;
}

}  // namespace

// Widgets created here without a parent are adopted by Qt once they are placed in the scroll
// areas, layouts, toolbars, status bar or body. Both menus are children of the view.
TfrmRasterView::TfrmRasterView(TfrmKARUMDIParent& frame)
    : TfrmKARUMDIChild(view_kind::Raster, QStringLiteral("&Raster")),
      frame_(frame),
      body_(new QMainWindow),
      canvas_(new TRasterCanvas(legend_)),
      scroll_(new QScrollArea),
      legendBox_(new TRasterLegendBox(legend_)),
      colourPanel_(new QWidget),
      schemeList_(new QComboBox),
      zoomLabel_(new QLabel),
      sprayLabel_(new QLabel),
      preview_(new QLabel),
      status_(new QLabel),
      hint_(new QLabel),
      popup_(new QMenu(this)),
      toolbarsMenu_(new QMenu(QStringLiteral("&Toolbars"), this)) {
    setWindowTitle(QStringLiteral("Raster view"));
    // The QMainWindow is embedded as a plain widget so the child window can carry its own toolbars
    // and status bar.
    body_->setWindowFlags(Qt::Widget);
    canvas_->setObjectName(QStringLiteral("MatrixBox"));
    legendBox_->setObjectName(QStringLiteral("ColorSelectBox"));
    scroll_->setWidget(canvas_);
    // Because the widget is not resizable, the canvas keeps its own size and the scroll bars cover
    // the rest.
    scroll_->setWidgetResizable(false);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The filters on both the viewport and the canvas route drags, drops and context menus from
    // either one to eventFilter.
    scroll_->viewport()->installEventFilter(this);
    scroll_->viewport()->setAcceptDrops(true);
    canvas_->setAcceptDrops(true);
    canvas_->installEventFilter(this);

    auto* panelLayout = new QVBoxLayout(colourPanel_);
    panelLayout->setContentsMargins(4, 4, 4, 4);
    panelLayout->addWidget(new QLabel(QStringLiteral("Colour Scheme")));
    schemeList_->setObjectName(QStringLiteral("ColourSchemeCB"));
    panelLayout->addWidget(schemeList_);
    auto* buttons = new QHBoxLayout;
    // Column 0 is the left button and 1 the right, which is the order of MouseButton that
    // RefreshColourPanels relies on.
    for (int button = 0; button < 2; ++button) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(button == 0 ? QStringLiteral("Left") : QStringLiteral("Right")));
        QLabel* panel = buttonPanels_.at(button) = new QLabel;
        panel->setObjectName(button == 0 ? QStringLiteral("LeftColourPanel") : QStringLiteral("RightColourPanel"));
        panel->setAutoFillBackground(true);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumHeight(24);
        column->addWidget(panel);
        buttons->addLayout(column);
    }
    panelLayout->addLayout(buttons);
    auto* legendScroll = new QScrollArea;
    legendScroll->setWidget(legendBox_);
    legendScroll->setWidgetResizable(true);
    // The legend scroll area takes the panel's spare height. The legend box's width comes from the
    // minimum width its Draw reports.
    panelLayout->addWidget(legendScroll, 1);
    colourPanel_->setFixedWidth(kPanelWidth);

    auto* central = new QWidget;
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_, 1);
    layout->addWidget(colourPanel_);
    body_->setCentralWidget(central);
    body_->statusBar()->addWidget(status_, 1);
    body_->statusBar()->addWidget(hint_, 1);
    setWidget(body_);

    // Commands come first because the toolbars and the popup add their actions.
    CreateCommands();
    CreateToolbars();
    MergePopupMenu(popup_);

    connect(canvas_, &TRasterCanvas::ZoomRequested, this, [this](bool in) { in ? ZoomIn() : ZoomOut(); });
    connect(canvas_, &TRasterCanvas::HintChanged, hint_, &QLabel::setText);
    // The key's pixel step is added to each scroll bar, which keeps the result within its range.
    connect(canvas_, &TRasterCanvas::ScrollRequested, this, [this](QPoint pixels) {
        scroll_->horizontalScrollBar()->setValue(scroll_->horizontalScrollBar()->value() + pixels.x());
        scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->value() + pixels.y());
    });
    connect(legendBox_, &TRasterLegendBox::HintChanged, hint_, &QLabel::setText);
    connect(legendBox_, &TRasterLegendBox::SelectionChanged, this, &TfrmRasterView::RefreshColourPanels);
    // The list also changes while FillSchemeList refills it; SchemeChosen ignores those changes
    // through fillingSchemes_.
    connect(schemeList_, &QComboBox::currentIndexChanged, this, &TfrmRasterView::SchemeChosen);

    UpdateLabels();
}

void TfrmRasterView::CreateCommands() {
    // A command with no hint uses its caption as the tooltip. Handlers run on triggered, which
    // setChecked called from code does not emit.
    const auto action = [this](const QString& caption, const QString& hint, auto handler) {
        auto* created = new QAction(caption, this);
        created->setStatusTip(hint);
        created->setToolTip(hint.isEmpty() ? caption : hint);
        connect(created, &QAction::triggered, this, handler);
        return created;
    };
    ActnResize = action(QStringLiteral("Res&ize matrix..."), QStringLiteral("Change the width and height of the matrix"),
                        [this] {
                            // The view refreshes even without a value, so the title and the Resize
                            // command reflect that.
                            if (Value() != nullptr) ResizeMatrix(frame_, *Value());
                            RefreshView();
                        });
    ActnGrid = action(QStringLiteral("Show &Grid"), QStringLiteral("Toggle the grid overlay"),
                      [this](bool checked) { canvas_->SetShowGrid(checked); });
    ActnGrid->setCheckable(true);
    ActnSelectColours = action(QStringLiteral("S&elect colours..."), QStringLiteral("Select the thematic colours"),
                               [this] { ExecuteSelectColours(); });
    ActnAutoConfigure =
        action(QStringLiteral("&Auto configure colours"),
               QStringLiteral("Automatically configure the colour based in min and max values"),
               [this] { AutoConfigureColours(); });
    ActnRefresh = action(QStringLiteral("&Refresh"), QStringLiteral("Refresh the view"), [this] {
        RefreshView();
        RefreshColourPanels();
        legendBox_->Redraw();
    });
    ActnContinuous = action(QStringLiteral("&Continuous colours"),
                            QStringLiteral("Use continuous colours to display the range of values"),
                            [this] { SetLegendMode(LegendMode::Continuous); });
    ActnDiscrete = action(QStringLiteral("&Discrete colours"),
                          QStringLiteral("Use discrete colours to display the individual values"),
                          [this] { SetLegendMode(LegendMode::Discrete); });
    ActnContinuous->setIconText(QStringLiteral("Continuous"));
    ActnDiscrete->setIconText(QStringLiteral("Discrete"));
    ActnContinuous->setCheckable(true);
    ActnDiscrete->setCheckable(true);
    // Discrete starts checked, matching the legend's default mode, and the group keeps only one
    // mode checked.
    ActnDiscrete->setChecked(true);
    auto* modes = new QActionGroup(this);
    modes->addAction(ActnContinuous);
    modes->addAction(ActnDiscrete);
    ActnSavePicture = action(QStringLiteral("Save &picture..."), QStringLiteral("Save the raster and its legend as a picture"),
                             [this] { ExecuteSavePicture(); });
    ActnSwitchToNumeric = action(QStringLiteral("&Switch to numeric view"),
                                 QStringLiteral("Convert this view into a numeric view for the same value"),
                                 [this] { SwitchToNumeric(); });

    ActnImportRaster = action(QStringLiteral("Import raster..."),
                              QStringLiteral("Read a GIS raster (GeoTIFF, ASCII grid, ...) into this value"),
                              [this] { ExecuteImportRaster(); });
    ActnExportRaster = action(QStringLiteral("Export raster..."),
                              QStringLiteral("Write this value as a GeoTIFF or an ASCII grid"),
                              [this] { ExecuteExportRaster(); });

    const std::array<std::pair<const char*, const char*>, 6> tools{
        std::pair{"&Pen", "Pen tool"},           std::pair{"P&aint", "Paint can tool"},
        std::pair{"&Spray", "Spray can tool"},   std::pair{"&Zoom", "Zoom tool"},
        std::pair{"&Box Fill", "Box fill tool"}, std::pair{"&Circle Fill", "Circle fill tool"}};
    auto* toolGroup = new QActionGroup(this);
    QMenu* toolMenu = new QMenu(QStringLiteral("&Drawing tool"), this);
    // Action i selects RasterTool i, so the table must stay in the enum's order.
    for (int index = 0; index < 6; ++index) {
        QAction* tool = ActnTools.at(index) = action(QString::fromUtf8(tools.at(index).first),
                                                     QString::fromUtf8(tools.at(index).second),
                                                     [this, index] { SetTool(static_cast<RasterTool>(index)); });
        tool->setCheckable(true);
        toolGroup->addAction(tool);
        toolMenu->addAction(tool);
    }
    // Pen is checked first, matching the canvas's starting tool.
    ActnTools.front()->setChecked(true);

    popup_->addAction(ActnResize);
    popup_->addAction(ActnGrid);
    popup_->addAction(ActnSelectColours);
    popup_->addAction(ActnAutoConfigure);
    popup_->addAction(ActnRefresh);
    popup_->addMenu(toolMenu);
    popup_->addMenu(toolbarsMenu_);
    popup_->addAction(ActnSavePicture);
    popup_->addAction(ActnImportRaster);
    popup_->addAction(ActnExportRaster);
    popup_->addAction(ActnSwitchToNumeric);
}

void TfrmRasterView::CreateToolbars() {
    const auto toolbar = [this](const QString& name, Qt::ToolBarArea area) {
        auto* created = new QToolBar(name);
        created->setObjectName(name);
        body_->addToolBar(area, created);
        return created;
    };
    ColourToolbar = toolbar(QStringLiteral("ColourToolbar"), Qt::TopToolBarArea);
    ColourToolbar->addAction(ActnContinuous);
    ColourToolbar->addAction(ActnDiscrete);
    DrawToolbar = toolbar(QStringLiteral("DrawToolbar"), Qt::TopToolBarArea);
    for (QAction* tool : ActnTools) DrawToolbar->addAction(tool);
    ZoomToolbar = toolbar(QStringLiteral("ZoomToolbar"), Qt::TopToolBarArea);
    ZoomToolbar->addWidget(zoomLabel_);
    ZoomToolbar->addAction(QStringLiteral("+"), this, &TfrmRasterView::ZoomIn)->setToolTip(QStringLiteral("Zoom in"));
    ZoomToolbar->addAction(QStringLiteral("-"), this, &TfrmRasterView::ZoomOut)->setToolTip(QStringLiteral("Zoom out"));
    SprayToolbar = toolbar(QStringLiteral("SprayToolbar"), Qt::TopToolBarArea);
    SprayToolbar->addWidget(sprayLabel_);
    SprayToolbar->addAction(QStringLiteral("+"), this, [this] { ChangeSprayRadius(1); });
    SprayToolbar->addAction(QStringLiteral("-"), this, [this] { ChangeSprayRadius(-1); });
    // The spray toolbar shows only with the spray tool. The preview starts hidden and is filled
    // only while shown.
    SprayToolbar->hide();
    PreviewToolbar = toolbar(QStringLiteral("PreviewToolbar"), Qt::LeftToolBarArea);
    PreviewToolbar->addWidget(preview_);
    PreviewToolbar->hide();

    // PreparePopup matches toggles to these widgets by index, so this order must match its list.
    const std::array<std::pair<const char*, QWidget*>, 5> toggles{
        std::pair{"&Zoom toolbar", static_cast<QWidget*>(ZoomToolbar)},
        std::pair{"&Drawing tools toolbar", static_cast<QWidget*>(DrawToolbar)},
        std::pair{"Co&lour type toolbar", static_cast<QWidget*>(ColourToolbar)},
        std::pair{"&Preview window", static_cast<QWidget*>(PreviewToolbar)},
        std::pair{"C&olour panel", colourPanel_}};
    const std::array<const char*, 5> hints{"Toggle the zoom toolbar", "Toggle the drawing tools toolbar",
                                           "Toggle the colour type toolbar", "Toggle the preview toolbar",
                                           "Toggle the colour panel"};
    for (std::size_t index = 0; index < toggles.size(); ++index) {
        QWidget* element = toggles.at(index).second;
        QAction* toggle = toolbarsMenu_->addAction(QString::fromUtf8(toggles.at(index).first));
        toggle->setStatusTip(QString::fromUtf8(hints.at(index)));
        toggle->setCheckable(true);
        connect(toggle, &QAction::triggered, this, [this, element](bool checked) {
            element->setVisible(checked);
            // The preview is not kept current while hidden, so showing it refills it.
            if (element == PreviewToolbar) UpdatePreview();
        });
    }
}

// This only hands the value to the canvas. Callers refresh afterwards: DropValue does so directly,
// and after loading, Initialise does.
void TfrmRasterView::SetValue(TOMEValue* value) { canvas_->SetValue(value); }

QString TfrmRasterView::StatusText() const { return status_->text(); }

QString TfrmRasterView::ColourPanelText(MouseButton button) const {
    return buttonPanels_.at(static_cast<int>(button))->text();
}

// Runs after any change to the value or the legend. It rebuilds the cell image and preview, the
// statistics in the status bar, the title, and whether Resize applies.
void TfrmRasterView::RefreshView() {
    TOMEValue* value = Value();
    canvas_->RebuildImage();
    UpdatePreview();
    ShowValueStatistics(value, *status_);
    // A dropped value's location text goes between "Raster view of" and the value's description.
    const QString describe = value != nullptr ? QString::fromStdString(value->DescribeShort()) : QString();
    setWindowTitle(titlePrefix_.isEmpty() ? QStringLiteral("Raster view of value ") + describe
                                          : QStringLiteral("Raster view of ") + titlePrefix_ + QLatin1Char(' ') + describe);
    ActnResize->setEnabled(value != nullptr && value->IsMatrix());
}

void TfrmRasterView::UpdatePreview() {
    if (!PreviewToolbar->isVisible()) return;
    preview_->setPixmap(QPixmap::fromImage(canvas_->CellImage()));
}

// Discrete selections are reset because class indices may now stand for other values. Ramp
// fractions are kept.
void TfrmRasterView::AutoConfigure() {
    if (Value() == nullptr) return;
    legend_.AutoConfigure(*Value());
    legend_.classSelection = {0, 0};
    legendBox_->Redraw();
}

// Fits the legend to the value, then drops the scheme name and the list's selection.
void TfrmRasterView::AutoConfigureColours() {
    AutoConfigure();
    schemeName_.clear();
    // Deselecting inside the guard keeps SchemeChosen from loading a scheme over the new colours.
    fillingSchemes_ = true;
    schemeList_->setCurrentIndex(-1);
    fillingSchemes_ = false;
    RefreshView();
    RefreshColourPanels();
}

// Forces continuous mode. The settings' default scheme is tried first, then the shipped one. If
// neither can be read, the legend keeps its colours and no scheme is named. The range is fitted to
// the value after the scheme is applied.
void TfrmRasterView::UseDefaultScheme() {
    TSettings& settings = frame_.Manager().GetSettings();
    InstallShippedSchemes(settings);
    QString name = DefaultScheme(settings, LegendMode::Continuous);
    std::optional<ContinuousScheme> scheme = ReadContinuousScheme(settings, name);
    if (!scheme) {
        name = QString::fromUtf8(kShippedContinuousScheme);
        scheme = ReadContinuousScheme(settings, name);
    }
    legend_.mode = LegendMode::Continuous;
    // setChecked does not emit triggered, so this only updates the command.
    ActnContinuous->setChecked(true);
    if (scheme) ApplyScheme(legend_, *scheme);
    schemeName_ = scheme ? name : QString();
    AutoConfigure();
    FillSchemeList();
    RefreshView();
    RefreshColourPanels();
}

void TfrmRasterView::UpdateLabels() {
    zoomLabel_->setText(QStringLiteral("Zoom: %1  ").arg(canvas_->CellSize()));
    sprayLabel_->setText(QStringLiteral("Spray Radius: %1  ").arg(canvas_->SprayRadius()));
}

void TfrmRasterView::ZoomIn() {
    canvas_->SetCellSize(canvas_->CellSize() + 1);
    UpdateLabels();
    // Focus goes back to the canvas so the arrow keys keep scrolling the raster.
    canvas_->setFocus();
}

void TfrmRasterView::ZoomOut() {
    canvas_->SetCellSize(canvas_->CellSize() - 1);
    UpdateLabels();
    canvas_->setFocus();
}

void TfrmRasterView::SetTool(RasterTool tool) {
    canvas_->SetTool(tool);
    // Checking the action keeps the tool group in step when the tool is set from outside the menu.
    ActnTools.at(static_cast<int>(tool))->setChecked(true);
    SprayToolbar->setVisible(tool == RasterTool::Spray);
}

// The label reads the radius back from the canvas, so it shows what the canvas kept.
void TfrmRasterView::ChangeSprayRadius(int change) {
    canvas_->SetSprayRadius(canvas_->SprayRadius() + change);
    UpdateLabels();
}

// The matching command is checked even when the mode is unchanged, so callers such as the scheme
// dialog keep the toolbar in step. A real change then refills the list and repaints the legend,
// image, preview and panels.
void TfrmRasterView::SetLegendMode(LegendMode mode) {
    (mode == LegendMode::Continuous ? ActnContinuous : ActnDiscrete)->setChecked(true);
    if (legend_.mode == mode) return;
    legend_.mode = mode;
    FillSchemeList();
    legendBox_->Redraw();
    canvas_->RebuildImage();
    UpdatePreview();
    RefreshColourPanels();
}

void TfrmRasterView::FillSchemeList() {
    TSettings& settings = frame_.Manager().GetSettings();
    InstallShippedSchemes(settings);
    fillingSchemes_ = true;
    schemeList_->clear();
    schemeList_->addItems(SchemeNames(settings, legend_.mode));
    // findText gives -1 for a name missing from this mode's list, which leaves nothing selected.
    schemeList_->setCurrentIndex(schemeList_->findText(schemeName_));
    fillingSchemes_ = false;
}

void TfrmRasterView::SchemeChosen(int index) {
    // Clearing the list reports index -1, which is ignored too.
    if (fillingSchemes_ || index < 0) return;
    LoadScheme(schemeList_->itemText(index));
}

// Applies a named scheme of the legend's current mode and shows it as selected.
bool TfrmRasterView::LoadScheme(const QString& name) {
    const TSettings& settings = frame_.Manager().GetSettings();
    if (legend_.mode == LegendMode::Discrete) {
        const std::optional<DiscreteScheme> scheme = ReadDiscreteScheme(settings, name);
        // A scheme that cannot be read returns false and leaves the legend as it was.
        if (!scheme) return false;
        ApplyScheme(legend_, *scheme);
    } else {
        const std::optional<ContinuousScheme> scheme = ReadContinuousScheme(settings, name);
        if (!scheme) return false;
        ApplyScheme(legend_, *scheme);
    }
    schemeName_ = name;
    fillingSchemes_ = true;
    schemeList_->setCurrentIndex(schemeList_->findText(name));
    fillingSchemes_ = false;
    legendBox_->Redraw();
    RefreshView();
    RefreshColourPanels();
    return true;
}

// For each button, the background is the legend's colour for that button and the text is the value
// it paints. The value is converted to the value's precision, or to double when there is no value.
void TfrmRasterView::RefreshColourPanels() {
    const ValuePrecType precision = Value() != nullptr ? Value()->Precision() : VP_DOUBLE;
    for (int index = 0; index < 2; ++index) {
        const auto button = static_cast<MouseButton>(index);
        QLabel* panel = buttonPanels_.at(index);
        const std::optional<QRgb> colour = legend_.ButtonColour(button);
        const std::optional<double> paint = legend_.PaintValue(button, precision);
        QPalette shades = panel->palette();
        // A button that selects nothing shows the window's button colour and no text.
        shades.setColor(QPalette::Window, colour ? QColor(*colour) : palette().color(QPalette::Button));
        // Text turns white on dark colours: pure blue has qGray 39, which is below 128.
        const bool dark = colour && qGray(*colour) < 128;
        shades.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        panel->setPalette(shades);
        panel->setText(paint ? FormatRangeNumber(*paint, legend_.minNumber, legend_.maxNumber) : QString());
    }
}

bool TfrmRasterView::DropValue(const QMimeData& data) {
    const std::optional<DraggedValue> dragged = DraggedValueOf(data, frame_.Manager().GetFileAccess());
    // Only matrix values can be dropped, and the drop's location text becomes the title prefix.
    if (!dragged || !dragged->value->IsMatrix()) return false;
    titlePrefix_ = dragged->locationText;
    SetValue(dragged->value);
    RefreshView();
    return true;
}

void TfrmRasterView::SwitchToNumeric() {
    TOMEValue* value = Value();
    if (value == nullptr) return;
    // The place is taken before the numeric view opens, so the new view can take it over.
    const ViewPlace place = PlaceOf(*this);
    if (TfrmKARUMDIChild* numeric = OpenNumericView(frame_, *value, titlePrefix_)) ReplaceView(*this, place, *numeric);
}

QImage TfrmRasterView::Picture() {
    const QImage& cells = canvas_->CellImage();
    const int size = canvas_->CellSize();
    // Example: 50 by 30 cells at cell size 4 make a 200 by 120 raster. The legend is drawn 200
    // high, so the picture is 200 high and 210 plus the legend's width wide.
    const QSize raster = cells.isNull() ? QSize(1, 1) : cells.size() * size;
    const int legendHeight = std::max(raster.height(), 200);
    QImage measure(1, 1, QImage::Format_RGB32);
    QPainter measuring(&measure);
    // This first Draw on a scratch image only measures the legend's width.
    const int legendWidth = legendBox_->Draw(measuring, legendHeight);
    measuring.end();
    QImage picture(raster.width() + 10 + legendWidth, std::max(raster.height(), legendHeight), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    if (!cells.isNull()) painter.drawImage(QRect(QPoint(0, 0), raster), cells);
    painter.translate(raster.width() + 10, 0);
    legendBox_->Draw(painter, legendHeight);
    return picture;
}

// The picture is written as PNG whatever the file's extension, and a failure is reported to the
// user.
bool TfrmRasterView::SavePicture(const QString& fileName) {
    if (Picture().save(fileName, "PNG")) return true;
    frame_.Host().ShowMessage(MessageKind::Error, fileName.toStdString() + " could not be written.");
    return false;
}

namespace {

// The drawer keeps a reference to the image, so it may run only while that image lives, as it does
// inside PrintTo and PrintToPdf.
PictureDrawer ImageDrawer(const QImage& picture) {
    return [&picture](QPainter& painter, const QRectF& target) { painter.drawImage(target, picture); };
}

}  // namespace

bool TfrmRasterView::PrintTo(QPrinter& printer) {
    const QImage picture = Picture();
    return PrintPicture(printer, picture.size(), ImageDrawer(picture));
}

bool TfrmRasterView::PrintToPdf(const QString& fileName) {
    const QImage picture = Picture();
    if (PrintPictureToPdf(fileName, windowTitle(), picture.size(), ImageDrawer(picture))) return true;
    frame_.Host().ShowMessage(MessageKind::Error, fileName.toStdString() + " could not be written.");
    return false;
}

void TfrmRasterView::ExecuteSavePicture() {
    QFileDialog dialog(this, QStringLiteral("Save picture"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PNG pictures (*.png)"));
    dialog.setDefaultSuffix(QStringLiteral("png"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SavePicture(dialog.selectedFiles().first());
}

void TfrmRasterView::ExecuteImportRaster() {
    // Import needs the data instance the value belongs to. A successful import refits the colours
    // to the new data.
    TOMEDataInst* instance = Value() != nullptr ? Value()->DataInstParent() : nullptr;
    if (instance == nullptr) return;
    const std::optional<QString> fileName = AskImportRasterFile(this);
    if (!fileName || !ImportRasterFile(frame_.Manager(), *instance, fileName->toStdString(), frame_.Host())) return;
    AutoConfigureColours();
    RefreshView();
}

// Nothing happens without a value or when the file dialog is cancelled.
void TfrmRasterView::ExecuteExportRaster() {
    if (Value() == nullptr) return;
    if (const std::optional<QString> fileName = AskExportRasterFile(this))
        ExportRasterFile(frame_.Manager(), *Value(), fileName->toStdString(), frame_.Host());
}

void TfrmRasterView::ExecutePrint() {
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted && !PrintTo(printer))
        frame_.Host().ShowMessage(MessageKind::Error, "The raster could not be printed.");
}

bool TfrmRasterView::FilePrint(bool queryOnly) {
    // With queryOnly the caller only learns whether printing is available, which needs a value.
    if (!queryOnly) ExecutePrint();
    return Value() != nullptr;
}

// As with FilePrint, queryOnly only reports. Switching also needs the frame to allow a numeric
// view.
bool TfrmRasterView::ViewAsNumeric(bool queryOnly) {
    const bool available = Value() != nullptr && CanOpenNumericView(frame_);
    if (!queryOnly && available) SwitchToNumeric();
    return available;
}

// Only an accepted dialog changes the legend.
void TfrmRasterView::ExecuteSelectColours() {
    TfrmConfigureColourSchemeDlg dialog(frame_.Manager().GetSettings(), frame_.Host(), this);
    dialog.Prepare(legend_, schemeName_);
    if (dialog.exec() != QDialog::Accepted) return;
    ApplySchemeDialog(dialog);
}

void TfrmRasterView::ApplySchemeDialog(const TfrmConfigureColourSchemeDlg& dialog) {
    // The dialog writes into the legend first. SetLegendMode then switches only if the mode
    // differs, so FillSchemeList runs again to show the new scheme name in either case.
    dialog.ApplyTo(legend_);
    legend_.RelabelClasses();
    schemeName_ = dialog.SelectedScheme();
    SetLegendMode(dialog.Mode());
    FillSchemeList();
    legendBox_->Redraw();
    RefreshView();
    RefreshColourPanels();
}

bool TfrmRasterView::LoadFromDesktop(DesktopReader& reader) {
    // Fields are read in exactly the order SaveToDesktop writes them.
    TfrmKARUMDIChild::LoadFromDesktop(reader);
    const std::int32_t index = reader.ReadInt32();
    const std::int32_t cellSize = reader.ReadInt32();
    const bool grid = reader.ReadBool();
    const std::int32_t classes = ReadCount(reader);
    // Everything goes into a fresh legend first, so a damaged count that throws leaves the view's
    // legend untouched. Palette entries past the stored count keep the constructor's colours.
    RasterLegend read;
    // A record with no classes means consecutive integer class values.
    read.hasClassValues = classes > 0;
    for (std::int32_t number = 0; number < classes; ++number) {
        read.classValues.push_back(reader.ReadDouble());
        read.classNames.push_back(QString::fromStdString(reader.ReadString()));
    }
    read.mode = reader.ReadBool() ? LegendMode::Continuous : LegendMode::Discrete;
    read.minColour = reader.ReadInt32();
    read.maxColour = reader.ReadInt32();
    read.undefColour = reader.ReadInt32();
    read.minNumber = reader.ReadDouble();
    read.maxNumber = reader.ReadDouble();
    read.undefNumber = reader.ReadDouble();
    read.maxName = QString::fromStdString(reader.ReadString());
    read.minName = QString::fromStdString(reader.ReadString());
    read.undefName = QString::fromStdString(reader.ReadString());
    read.SetColorCount(ReadCount(reader));
    for (int number = 1; number <= read.colorCount; ++number) read.palette.at(number) = reader.ReadInt32();
    const QString scheme = QString::fromStdString(reader.ReadString());
    titlePrefix_ = QString::fromStdString(reader.ReadString());
    const bool panelVisible = reader.ReadBool();
    // Toolbar records come in this fixed order, the same as when saving; the preview toolbar is
    // not stored.
    for (QToolBar* toolbar : {ZoomToolbar, DrawToolbar, ColourToolbar, SprayToolbar}) ReadToolbar(reader, *body_, *toolbar);

    legend_ = read;
    legend_.RelabelClasses();
    schemeName_ = scheme;
    colourPanel_->setVisible(panelVisible);
    canvas_->SetShowGrid(grid);
    ActnGrid->setChecked(grid);
    canvas_->SetCellSize(cellSize);
    const TOMEMainValueList& values = frame_.Manager().GetFileAccess().Values;
    // An index outside the project's value list leaves the view without a value, and Initialise
    // then reports false.
    SetValue(index >= 0 && index < values.Count() ? values.ItemAt(index) : nullptr);
    // This makes the next Initialise sync the scheme list and the mode commands with the legend
    // just read.
    firstInitialisation_ = true;
    UpdateLabels();
    return true;
}

void TfrmRasterView::SaveToDesktop(DesktopWriter& writer) {
    TfrmKARUMDIChild::SaveToDesktop(writer);
    // -1 stands for no value, which loading maps to none.
    writer.WriteInt32(Value() != nullptr ? Value()->IndexOf() : -1);
    writer.WriteInt32(canvas_->CellSize());
    writer.WriteBool(canvas_->ShowGrid());
    // At most 200 classes are written, the most that ReadCount accepts. The count is 0 when the
    // classes have no stored values, which loading reads back as no class values.
    const int classes = legend_.hasClassValues ? std::min(static_cast<int>(legend_.classValues.size()), kMaxClasses) : 0;
    writer.WriteInt32(classes);
    for (int number = 1; number <= classes; ++number) {
        writer.WriteDouble(legend_.classValues.at(number - 1));
        writer.WriteString(legend_.ClassName(number).toStdString());
    }
    writer.WriteBool(legend_.mode == LegendMode::Continuous);
    writer.WriteInt32(legend_.minColour);
    writer.WriteInt32(legend_.maxColour);
    writer.WriteInt32(legend_.undefColour);
    writer.WriteDouble(legend_.minNumber);
    writer.WriteDouble(legend_.maxNumber);
    writer.WriteDouble(legend_.undefNumber);
    writer.WriteString(legend_.maxName.toStdString());
    writer.WriteString(legend_.minName.toStdString());
    writer.WriteString(legend_.undefName.toStdString());
    writer.WriteInt32(legend_.colorCount);
    for (int number = 1; number <= legend_.colorCount; ++number) writer.WriteInt32(legend_.palette.at(number));
    writer.WriteString(schemeName_.toStdString());
    writer.WriteString(titlePrefix_.toStdString());
    writer.WriteBool(!colourPanel_->isHidden());
    for (QToolBar* toolbar : {ZoomToolbar, DrawToolbar, ColourToolbar, SprayToolbar}) WriteToolbar(writer, *body_, *toolbar);
}

// Returns false without a value. The first call after loading a desktop record also fills the
// scheme list and syncs the legend box and the panels.
bool TfrmRasterView::Initialise() {
    if (Value() == nullptr) return false;
    RefreshView();
    if (firstInitialisation_) {
        firstInitialisation_ = false;
        const LegendMode mode = legend_.mode;
        // The list shows the scheme's name; the legend stays as it was read
        // (a scheme loaded now would undo changes made after choosing it).
        FillSchemeList();
        // The mode has not changed, so this only checks the matching mode command.
        SetLegendMode(mode);
        legendBox_->Redraw();
        RefreshColourPanels();
    }
    PreparePopup();
    return true;
}

// Does nothing until the view is Ready.
void TfrmRasterView::ProjectChanged(int kind, const ChangeNotice* note) {
    if (!Ready) return;
    switch (kind) {
    case kind::Value:
        // Only notices about this view's own value matter here.
        if (note == nullptr || note->item != Value() || Value() == nullptr) return;
        if (note->operation == change::Removed) {
            // The canvas lets go of the value before the window closes.
            canvas_->SetValue(nullptr);
            close();
            return;
        }
        if (note->operation != change::Changed) return;
        // A notice that names both a column and a row concerns one element, so repainting that
        // cell is enough.
        if (note->column != 0 && note->row != 0) {
            canvas_->RefreshCell(note->column, note->row);
            return;
        }
        // A whole-value change during a run is skipped, and the step notices refresh the view
        // instead.
        if (!RunInProgress(frame_)) RefreshView();
        return;
    case kind::StepAdvanced:
    case kind::Refresh: RefreshView(); return;
    default: return;
    }
}

bool TfrmRasterView::eventFilter(QObject* watched, QEvent* event) {
    // Drags are accepted only for matrix values. The event is consumed either way, for the canvas
    // and the viewport alike.
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDropEvent*>(event);
        const std::optional<DraggedValue> dragged =
            DraggedValueOf(*drag->mimeData(), frame_.Manager().GetFileAccess());
        if (dragged && dragged->value->IsMatrix()) drag->acceptProposedAction();
        else drag->ignore();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop that gives no usable value is still consumed, just not accepted.
        if (DropValue(*drop->mimeData())) drop->acceptProposedAction();
        return true;
    }
    if ((watched == canvas_ || watched == scroll_->viewport()) && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        // Over a cell the right button paints when it holds a value.
        const bool paints = watched == canvas_ && menuEvent->reason() == QContextMenuEvent::Mouse &&
                            canvas_->CellAt(menuEvent->pos()) && Value() != nullptr &&
                            legend_.PaintValue(MouseButton::Right, Value()->Precision());
        // A right click that paints gets no menu. Keyboard requests and clicks beside the cells
        // always open it.
        if (!paints) {
            if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
            PreparePopup();
            popup_->popup(menuEvent->globalPos());
        }
        return true;
    }
    return TfrmKARUMDIChild::eventFilter(watched, event);
}

void TfrmRasterView::PreparePopup() {
    // Before the menu opens, the toggle checks are synced with what is actually shown. Toggle i
    // belongs to element i, as built in CreateToolbars.
    SprayToolbar->setVisible(canvas_->Tool() == RasterTool::Spray);
    const std::array<QWidget*, 5> elements{ZoomToolbar, DrawToolbar, ColourToolbar, PreviewToolbar, colourPanel_};
    const QList<QAction*> toggles = toolbarsMenu_->actions();
    for (int index = 0; index < static_cast<int>(elements.size()) && index < toggles.size(); ++index)
        toggles.at(index)->setChecked(!elements.at(index)->isHidden());
    ActnResize->setEnabled(Value() != nullptr && Value()->IsMatrix());
    // Import needs a parent data instance, and export needs data.
    ActnImportRaster->setEnabled(Value() != nullptr && Value()->DataInstParent() != nullptr);
    ActnExportRaster->setEnabled(Value() != nullptr && Value()->HasData());
    UpdateLabels();
}

}  // namespace dorirav
