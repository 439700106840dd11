#pragma once
// The raster view: a matrix value as coloured cells beside its legend, with
// tools to paint values into it, zoom, a one-pixel-per-cell preview, named
// colour schemes, a picture to save or print, and a switch to the numeric
// view. Any number of raster views may show one value.

#include <QImage>
#include <QString>

#include "model/value.h"
#include "ui/frame/mdi_child.h"
#include "ui/values/raster_canvas.h"
#include "ui/values/raster_legend.h"

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;
class QMimeData;
class QPrinter;
class QScrollArea;
class QToolBar;

namespace dorirav {

class TfrmKARUMDIParent;
class TfrmConfigureColourSchemeDlg;
class TRasterLegendBox;

class TfrmRasterView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmRasterView(TfrmKARUMDIParent& frame);

    void SetValue(TOMEValue* value);
    TOMEValue* Value() const { return canvas_->Value(); }
    void SetTitlePrefix(const QString& prefix) { titlePrefix_ = prefix; }
    const QString& TitlePrefix() const { return titlePrefix_; }
    RasterLegend& Legend() { return legend_; }
    TRasterCanvas* Canvas() const { return canvas_; }
    TRasterLegendBox* LegendBox() const { return legendBox_; }
    QComboBox* SchemeList() const { return schemeList_; }
    QMenu* PopupMenu() const { return popup_; }
    const QString& SchemeName() const { return schemeName_; }
    QString StatusText() const;
    QString ColourPanelText(MouseButton button) const;

    // Lays out, recolours, and shows statistics and caption again.
    void RefreshView();
    // Makes the legend cover the value's range (skipping -9999).
    void AutoConfigure();
    // The "Auto configure colours" command: also forgets the scheme.
    void AutoConfigureColours();
    // How a newly opened view starts: continuous colours of the default
    // continuous scheme (the user's, else the shipped "Elevation") spread
    // over the value's range.
    void UseDefaultScheme();
    void ZoomIn();
    void ZoomOut();
    void SetLegendMode(LegendMode mode);
    // Uses the stored scheme of the legend's mode; false when it is absent
    // or damaged.
    bool LoadScheme(const QString& name);
    void FillSchemeList();
    void RefreshColourPanels();
    // The legend the Configure Colour Scheme dialog was left with.
    void ApplySchemeDialog(const TfrmConfigureColourSchemeDlg& dialog);
    void SwitchToNumeric();
    // A value dragged from another view: a matrix becomes the shown value,
    // titled with its location. False for anything else.
    bool DropValue(const QMimeData& data);
    // The raster at its cell size with the legend on its right.
    QImage Picture();
    bool SavePicture(const QString& fileName);
    // Prints the picture as the print dialog does; false when the printer
    // cannot be drawn on.
    bool PrintTo(QPrinter& printer);
    // Prints the picture into a PDF file; false, with a message, when it
    // cannot be written.
    bool PrintToPdf(const QString& fileName);

    bool LoadFromDesktop(DesktopReader& reader) override;
    void SaveToDesktop(DesktopWriter& writer) override;
    bool Initialise() override;
    void CommitEdits() override {}
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void PreparePopup() override;
    bool FilePrint(bool queryOnly) override;
    bool ViewAsNumeric(bool queryOnly) override;

    QAction* ActnResize;
    QAction* ActnGrid;
    QAction* ActnSelectColours;
    QAction* ActnAutoConfigure;
    QAction* ActnRefresh;
    QAction* ActnContinuous;
    QAction* ActnDiscrete;
    QAction* ActnSavePicture;
    QAction* ActnSwitchToNumeric;
    QAction* ActnImportRaster;
    QAction* ActnExportRaster;
    std::array<QAction*, 6> ActnTools{};
    QToolBar* ZoomToolbar;
    QToolBar* DrawToolbar;
    QToolBar* ColourToolbar;
    QToolBar* SprayToolbar;
    QToolBar* PreviewToolbar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCommands();
    void CreateToolbars();
    void SetTool(RasterTool tool);
    void ChangeSprayRadius(int change);
    void UpdateLabels();
    void UpdatePreview();
    void ExecuteSelectColours();
    void ExecuteSavePicture();
    void ExecuteImportRaster();
    void ExecuteExportRaster();
    void ExecutePrint();
    void SchemeChosen(int index);

    TfrmKARUMDIParent& frame_;
    RasterLegend legend_;
    QString titlePrefix_;
    QString schemeName_;
    bool firstInitialisation_ = true;
    QMainWindow* body_;
    TRasterCanvas* canvas_;
    QScrollArea* scroll_;
    TRasterLegendBox* legendBox_;
    QWidget* colourPanel_;
    QComboBox* schemeList_;
    std::array<QLabel*, 2> buttonPanels_{};
    QLabel* zoomLabel_;
    QLabel* sprayLabel_;
    QLabel* preview_;
    QLabel* status_;
    QLabel* hint_;
    QMenu* popup_;
    QMenu* toolbarsMenu_;
    bool fillingSchemes_ = false;
};

}  // namespace dorirav
