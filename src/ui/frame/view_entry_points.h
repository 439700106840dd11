#pragma once
// The shared entry points that open a view or dialog for a given item. Views,
// dialogs and the plug-in request dispatcher call these; the part of the
// program that owns each view installs its opener when the program starts
// (see RegisterValueViews and its siblings). An entry point whose opener is
// not installed does nothing and answers null or false, so a caller can fall
// back to another way of showing the item.

#include <QString>
#include <functional>

namespace dorirav {

class TfrmKARUMDIChild;
class TfrmKARUMDIParent;
class TOMEDataInst;
class TOMEDataLink;
class TOMEDObject;
class TOMEValue;

struct ViewEntryPoints {
    // Open or bring forward the numeric view of the value (one per value).
    std::function<TfrmKARUMDIChild*(TOMEValue& value, const QString& title)> numeric;
    // Always a new raster view; null when the value cannot be shown.
    std::function<TfrmKARUMDIChild*(TOMEValue& value, const QString& title)> raster;
    // A new raster view of the value placed over `over`, zoomed in steps.
    std::function<TfrmKARUMDIChild*(TfrmKARUMDIChild& over, TOMEValue& value, const QString& title, int zoomSteps)>
        rasterCopy;
    // Always a new graph view; null when the value cannot be graphed.
    std::function<TfrmKARUMDIChild*(TOMEValue& value, const QString& title)> graph;
    // Modal dialogs; true when the user accepted and the item changed.
    std::function<bool(TOMEValue& value)> resizeMatrix;
    // Every scalar value of the object in one dialog.
    std::function<bool(TOMEDObject& object)> editScalars;
    std::function<bool(TOMEValue& value, const QString& title)> editTemporalInformation;
    // The link editing dialog preset with the objects, the data to preselect
    // on either side and the link to select; any of them may be null.
    std::function<void(TOMEDObject* source, TOMEDObject* destination, TOMEDataInst* sourceData, TOMEDataLink* link,
                       TOMEDataInst* destinationData)>
        editLinks;
    // The modal import wizard, aimed at an instance when one is given.
    std::function<void(TOMEDataInst* instance)> importWizard;
};

// The default view of the value's data template (for a saved run value, the
// template of its data instance): numeric, graph or raster. Null when that
// view is not available or cannot show the value.
TfrmKARUMDIChild* OpenValueView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title);
TfrmKARUMDIChild* OpenNumericView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title);
TfrmKARUMDIChild* OpenRasterView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title);
TfrmKARUMDIChild* OpenRasterCopy(TfrmKARUMDIParent& frame, TfrmKARUMDIChild& over, TOMEValue& value,
                                 const QString& title, int zoomSteps);
TfrmKARUMDIChild* OpenGraphView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title);
bool ResizeMatrix(TfrmKARUMDIParent& frame, TOMEValue& value);
bool EditScalarValues(TfrmKARUMDIParent& frame, TOMEDObject& object);
bool EditTemporalInformation(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title);
void EditLinks(TfrmKARUMDIParent& frame, TOMEDObject* source, TOMEDObject* destination, TOMEDataInst* sourceData,
               TOMEDataLink* link, TOMEDataInst* destinationData);
void OpenImportWizard(TfrmKARUMDIParent& frame, TOMEDataInst* instance);

// Whether the opener behind an entry point is installed, for enabling the
// commands that lead to it.
bool CanOpenNumericView(const TfrmKARUMDIParent& frame);
bool CanOpenRasterView(const TfrmKARUMDIParent& frame);
bool CanOpenGraphView(const TfrmKARUMDIParent& frame);
bool CanOpenValueView(const TfrmKARUMDIParent& frame, const TOMEValue& value);

}  // namespace dorirav
