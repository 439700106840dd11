#pragma once
// The system view: the diagram of the objects inside one parent object (the
// main system for the global object), with the mode toolbar on the left,
// the overview on the right and the pop-up menu of commands on objects,
// links, annotations and the view itself. The arrangement is kept in the
// parent object and written back before every run and save and on closing.

#include <optional>

#include "ui/frame/mdi_child.h"
#include "ui/system/diagram_canvas.h"
#include "ui/system/diagram_layout.h"

class QActionGroup;
class QMainWindow;
class QToolBar;

namespace dorirav {

class TAnnotationBox;
class TDiagramOverview;
class TfrmKARUMDIParent;
class TLinkArrow;
class TObjectBox;
class TOMEDObject;
class TSystemDiagram;

// What the Enable command does to the selected objects.
namespace enable_action {
inline constexpr std::uint8_t None = 0;       // no object selected
inline constexpr std::uint8_t Exclude = 1;    // all of them run
inline constexpr std::uint8_t Include = 2;    // all of them are excluded
inline constexpr std::uint8_t Mixed = 3;      // some of each: exclude them all
}  // namespace enable_action

class TfrmSystemView final : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmSystemView(TfrmKARUMDIParent& frame);
    ~TfrmSystemView() override;

    // The parent object; setting it restores its stored arrangement.
    TOMEAbstractObject* Subject() const override;
    void SetSubject(TOMEAbstractObject* subject) override;
    TOMEDObject* ParentObject() const;

    // --- View operations -----------------------------------------------------
    bool FilePrint(bool queryOnly) override;
    bool LoadFromDesktop(DesktopReader& reader) override;
    void SaveToDesktop(DesktopWriter& writer) override;
    // Writes the arrangement into the parent object.
    void CommitEdits() override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;
    void PreparePopup() override;

    // --- For those who drive the view ------------------------------------------
    TSystemDiagram& Diagram() const { return *diagram_; }
    TDiagramCanvas& Canvas() const { return *canvas_; }
    QMenu* PopupMenu() const { return popup_; }
    QToolBar* ModeToolbar() const { return modeToolbar_; }
    QToolBar* OverviewToolbar() const { return overviewToolbar_; }
    DiagramMode Mode() const { return canvas_->Mode(); }
    void SetMode(DiagramMode mode);
    std::uint8_t EnableAction() const { return enableAction_; }
    // False while a stored arrangement that could not be read is kept as it
    // was, until the person changes the drawing.
    bool WritesLayout() const { return !layoutKept_; }
    void StoreLayout();
    // Writes the whole diagram as a picture: ".svg" a drawing, ".png" or
    // ".bmp" (and any other extension Qt writes) a bitmap. False, after a
    // message, when the file cannot be written.
    bool SaveViewToFile(const QString& fileName);

    // The commands, by caption.
    QAction* ObjectAddAction() const { return ActnObjectAdd; }
    QAction* ObjectEditAction() const { return ActnObjectEdit; }
    QAction* ObjectDeleteAction() const { return ActnObjectDelete; }
    QAction* ShowObjectSystemAction() const { return ActnShowSystem; }
    QAction* LinkEditAction() const { return ActnLinkEdit; }
    QAction* ObjectLinksAction() const { return ActnObjectLinks; }
    QAction* LinkDeleteAction() const { return ActnLinkDelete; }
    QAction* ShowLinkTextAction() const { return ActnShowLinkText; }
    QAction* AnnotationEditAction() const { return ActnAnnotationEdit; }
    QAction* AnnotationDeleteAction() const { return ActnAnnotationDelete; }
    QAction* EnableCommand() const { return ActnEnable; }
    QMenu* ObjectDataMenu() const { return objectDataMenu_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenu();
    void CreateToolbars();
    void ConnectCanvas();
    void UpdateCaption();
    void UpdateCommands();
    void UpdateEnableAction();
    // The person changed the drawing: it is written from now on and the
    // project has changed.
    void DrawingEdited();

    // Selection.
    std::vector<TObjectBox*> SelectedBoxes() const;
    std::vector<TLinkArrow*> SelectedArrows() const;
    std::vector<TAnnotationBox*> SelectedAnnotations() const;
    TOMEDObject* SingleSelectedObject() const;
    QGraphicsItem* SoleSelection() const;

    // Commands.
    void ExecuteAddObject();
    void ExecuteDelete();
    void ExecuteCloneObjects();
    void ExecuteEditLink(TLinkArrow& arrow);
    void ExecuteEnable();
    void ExecuteBackground();
    void ExecuteSaveToFile();
    void ExecuteActivate(QGraphicsItem* item);
    void ExecuteTextClick(QPointF point, TAnnotationBox* annotation);
    void FillObjectDataMenu(QMenu& menu);
    // Shows the annotation dialog; the look on OK.
    std::optional<AnnotationLook> AskAnnotation(const AnnotationLook& look);
    void EditAnnotation(TAnnotationBox& annotation);
    void OpenPopup(QPoint globalPosition);
    // Runs `command` on the object of every selected box.
    template <class Command>
    void ForEachSelectedObject(Command command);

    TfrmKARUMDIParent& frame_;
    TOMEDObject* parent_ = nullptr;
    TSystemDiagram* diagram_;
    QMainWindow* body_;
    TDiagramCanvas* canvas_;
    TDiagramOverview* overview_ = nullptr;
    QToolBar* modeToolbar_ = nullptr;
    QToolBar* overviewToolbar_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* objectDataMenu_ = nullptr;
    QActionGroup* modes_ = nullptr;
    std::uint8_t enableAction_ = enable_action::None;
    bool layoutKept_ = false;

    QAction* ActnObjectAdd;
    QAction* ActnObjectEdit;
    QAction* ActnObjectDelete;
    QAction* ActnObjectClone;
    QAction* ActnShowDataTree;
    QAction* ActnShowSystem;
    QAction* ActnEditScalars;
    QAction* ActnEditFormula;
    QAction* ActnEditClass;
    QAction* ActnAddTemplate;
    QAction* ActnLinkAdd;
    QAction* ActnLinkEdit;
    QAction* ActnObjectLinks;
    QAction* ActnLinkDelete;
    QAction* ActnShowLinkText;
    QAction* ActnAnnotationAdd;
    QAction* ActnAnnotationEdit;
    QAction* ActnAnnotationDelete;
    QAction* ActnBackground;
    QAction* ActnModeToolbar;
    QAction* ActnOverviewToolbar;
    QAction* ActnSaveToFile;
    QAction* ActnModeEdit;
    QAction* ActnModeLink;
    QAction* ActnModeText;
    QAction* ActnModeZoom;
    QAction* ActnEnable;
};

}  // namespace dorirav
