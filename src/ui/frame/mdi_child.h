#pragma once
// The base of every view: a child window of the main window's document area.
// It fixes what the main window may ask of any view (edit, print and
// value-view commands with their query forms, the desktop record, committing
// edits, change notices) and tells the main window when its placement
// changes, so that the desktop can be marked modified.

#include <QMdiSubWindow>
#include <QString>
#include <cstdint>
#include <vector>

#include "model/abstract_object.h"
#include "ui/frame/desktop_stream.h"

class QMenu;

namespace dorirav {

class TOMEDataInst;

// View kind codes, as stored in the desktop file.
namespace view_kind {
inline constexpr std::int32_t ModelFormula = 1;
inline constexpr std::int32_t ModelSymbols = 2;
inline constexpr std::int32_t Unused = 3;
inline constexpr std::int32_t CompilerOutput = 4;
inline constexpr std::int32_t System = 14;
inline constexpr std::int32_t Numeric = 15;
inline constexpr std::int32_t Raster = 16;
inline constexpr std::int32_t Graph = 17;
inline constexpr std::int32_t ClassInformation = 20;
inline constexpr std::int32_t ObjectInformation = 21;
inline constexpr std::int32_t RunLibrary = 23;
inline constexpr std::int32_t RunManager = 24;
inline constexpr std::int32_t ObjectData = 25;
inline constexpr std::int32_t TemporalData = 27;
inline constexpr std::int32_t MessageLog = 29;
inline constexpr std::int32_t DataTemplateList = 30;
inline constexpr std::int32_t Links = 31;
inline constexpr std::int32_t Plugin = 128;

// The kinds of the program's own views; records of other kinds belong to
// plug-in views and carry the plug-in's path.
bool IsProgramViewKind(std::int32_t kind);
}  // namespace view_kind

// Window state byte of a desktop record.
namespace window_state {
inline constexpr std::uint8_t Normal = 0;
inline constexpr std::uint8_t Minimised = 1;
inline constexpr std::uint8_t Maximised = 2;
}  // namespace window_state

// The placement part that every desktop record carries after the kind.
struct ViewPlacement {
    DesktopRect normal;
    std::uint8_t state = window_state::Normal;
    bool visible = true;
};

class TfrmKARUMDIChild : public QMdiSubWindow {
    Q_OBJECT

public:
    // Each view passes its kind and the caption of the menu it contributes.
    TfrmKARUMDIChild(std::int32_t viewKind, const QString& menuCaption);
    ~TfrmKARUMDIChild() override;

    std::int32_t ViewKind() const { return viewKind_; }
    const QString& MenuCaption() const { return menuCaption_; }
    // Full path of the plug-in library that made the view; empty for the
    // program's own views.
    QString PluginPath;
    // Set by whoever creates the view once its subject is set; until then
    // the view receives no change notices.
    bool Ready = false;

    // Command operations: with queryOnly they only answer whether the
    // command is available; otherwise they carry it out and answer true.
    virtual bool EditCopy(bool queryOnly);
    virtual bool EditCut(bool queryOnly);
    virtual bool ViewAuto(bool queryOnly);
    virtual bool ViewAsGraph(bool queryOnly);
    virtual bool ViewAsRaster(bool queryOnly);
    virtual bool ViewAsNumeric(bool queryOnly);
    virtual bool EditFind(bool queryOnly);
    virtual bool EditFindNext(bool queryOnly);
    // The data instances the view currently shows; false when it shows none.
    virtual bool GetSelectedDataInstances(std::vector<TOMEDataInst*>& instances);
    // Reads the record after its kind (and plug-in path) and applies the
    // placement; views with data of their own read it after calling this.
    virtual bool LoadFromDesktop(DesktopReader& reader);
    virtual bool EditPaste(bool queryOnly);
    virtual bool FilePrint(bool queryOnly);
    virtual bool FilePrintPreview(bool queryOnly);
    virtual bool EditReplace(bool queryOnly);
    // Finish any edit in progress so that the project holds it.
    virtual void CommitEdits() = 0;
    // Writes the kind, the plug-in path of a plug-in view and the placement;
    // views with data of their own write it after calling this.
    virtual void SaveToDesktop(DesktopWriter& writer);
    // Builds the display once the subject is known; false means there is
    // nothing to show and the view closes.
    virtual bool Initialise();
    // One change notice; `note` is null for kinds without an item (14, 15,
    // 16). Only delivered once the view is Ready.
    virtual void ProjectChanged(int kind, const ChangeNotice* note);
    // Adapts the pop-up menu to what is under the mouse just before it opens.
    virtual void PreparePopup();

    // The item a per-item view shows; none for views that exist once.
    virtual TOMEAbstractObject* Subject() const { return nullptr; }
    virtual void SetSubject(TOMEAbstractObject* subject);

    // The menu the view adds to the main menu while it is active; null when
    // it adds none.
    QMenu* ViewMenu() const { return viewMenu_; }

    ViewPlacement Placement() const;
    void ApplyPlacement(const ViewPlacement& placement);

signals:
    // The window moved, was resized, minimised or restored.
    void PositionChanged();

protected:
    // Copies the items of `popup` into the view's menu (sharing their
    // actions) and calls PreparePopup whenever `popup` is about to open.
    void MergePopupMenu(QMenu* popup);

    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RememberNormalGeometry();

    std::int32_t viewKind_;
    QString menuCaption_;
    QMenu* viewMenu_ = nullptr;
    QRect normalGeometry_;
};

// The placement of a view read from its desktop record.
ViewPlacement ReadPlacement(DesktopReader& reader);
void WritePlacement(DesktopWriter& writer, const ViewPlacement& placement);

}  // namespace dorirav
