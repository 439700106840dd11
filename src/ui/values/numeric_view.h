#pragma once
// The numeric view: one value as a grid of numbers that the user edits in
// place. The value can be made a scalar or a matrix, given another
// precision, resized, transposed, grown or shrunk by a row or column,
// imported and exported, copied and pasted as tab-separated text, and
// handed over to a raster view. One view per value.

#include <QString>

#include "ui/frame/mdi_child.h"
#include "model/value.h"

class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QTableView;
class QToolBar;

namespace dorirav {

class TfrmKARUMDIParent;
class TNumericCellDelegate;
class TNumericTableModel;

class TfrmNumericView : public TfrmKARUMDIChild {
    Q_OBJECT

public:
    explicit TfrmNumericView(TfrmKARUMDIParent& frame);

    TOMEAbstractObject* Subject() const override;
    void SetSubject(TOMEAbstractObject* subject) override;
    void SetValue(TOMEValue* value);
    TOMEValue* Value() const { return value_; }
    void SetTitlePrefix(const QString& prefix) { titlePrefix_ = prefix; }
    const QString& TitlePrefix() const { return titlePrefix_; }
    bool ShowsScalar() const { return showsScalar_; }
    // Reads the view's settings and shows the value again from scratch.
    void Rebuild();

    bool EditCopy(bool queryOnly) override;
    bool EditPaste(bool queryOnly) override;
    bool ViewAsRaster(bool queryOnly) override;
    void CommitEdits() override;
    bool LoadFromDesktop(DesktopReader& reader) override;
    void SaveToDesktop(DesktopWriter& writer) override;
    bool Initialise() override;
    void ProjectChanged(int kind, const ChangeNotice* note) override;

    // The commands, callable without their menus.
    void InsertRowAtCurrent();
    void InsertColumnAtCurrent();
    void DeleteCurrentRow();
    void DeleteCurrentColumn();
    void Transpose();
    void MakeScalar();
    void MakeMatrix();
    // Refused with a message naming the value when an element does not fit.
    void ChangePrecision(ValuePrecType precision);
    bool ImportFrom(const QString& fileName);
    bool ExportTo(const QString& fileName);
    // Pastes tab-separated numbers at the current cell, or a whole value
    // given in the value text form; text out of range changes nothing.
    bool PasteText(const QString& text);
    void SwitchToRaster();
    // Column widths between the default and the width of the widest
    // number of the precision: one column, or all with column < 0.
    void ToggleColumnWidth(int column);

    QTableView* Grid() const { return table_; }
    TNumericTableModel* Model() const { return model_; }
    QToolBar* Toolbar() const { return toolbar_; }
    QMenu* PopupMenu() const { return popup_; }
    QString StatusText() const;
    // The width that shows the widest number of the value's precision.
    int FitColumnWidth() const;

    QAction* ActnInsertRow;
    QAction* ActnInsertColumn;
    QAction* ActnDeleteRow;
    QAction* ActnDeleteColumn;
    QAction* ActnTranspose;
    QAction* ActnScalar;
    QAction* ActnMatrix;
    QAction* ActnByte;
    QAction* ActnInteger;
    QAction* ActnSingle;
    QAction* ActnDouble;
    QAction* ActnResize;
    QAction* ActnImport;
    QAction* ActnImportWizard;
    QAction* ActnExport;
    QAction* ActnTemporal;
    QAction* ActnToolbar;
    QAction* ActnSwitchToRaster;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Leaving the view for another one ends the cell edit.
    void changeEvent(QEvent* event) override;

private:
    QAction* NewAction(const QString& caption, const QString& hint, void (TfrmNumericView::*handler)());
    void CreateCommands();
    void UpdateCommands();
    void UpdateCaption();
    void UpdateStatistics();
    void FitWindowToRows();
    // A scalar's one column is as wide as its text needs.
    void FitScalarColumn(const QString& text);
    void AdvanceAfterEnter();
    // Ends any cell edit before a command and gives the grid the focus back.
    template <class Command>
    void RunCommand(Command command);
    int CurrentColumn() const;
    int CurrentRow() const;
    void ExecuteResize();
    void ExecuteImport();
    void ExecuteImportWizard();
    void ExecuteExport();
    void ExecuteTemporal();
    void ToggleToolbar();

    TfrmKARUMDIParent& frame_;
    TOMEValue* value_ = nullptr;
    QString titlePrefix_;
    bool showsScalar_ = true;
    bool autoAdvance_ = true;
    bool advanceRight_ = true;
    QMainWindow* body_;
    QTableView* table_;
    TNumericTableModel* model_;
    TNumericCellDelegate* delegate_;
    QToolBar* toolbar_;
    QLabel* status_;
    QMenu* popup_;
    QActionGroup* precisionGroup_;
};

}  // namespace dorirav
