/*
 * Forwards each request to open a view or dialog to the matching opener in the frame's
 * EntryPoints() table. When that opener is empty, the call answers null or false, or does nothing.
 * OpenValueView and CanOpenValueView both go through DefaultViewOf, which finds the data template
 * behind the value and asks the manager which view it defaults to. A value with no template
 * therefore falls to the numeric view. The Can functions only test whether an opener is installed,
 * so a command's enabled state matches what the open call would try.
 */
#include "ui/frame/view_entry_points.h"

#include "model/items.h"
#include "model/value.h"
#include "ui/frame/main_window.h"

namespace dorirav {

namespace {

// The data template whose default view decides how the value opens.
const TOMEDataTemp* TemplateOf(const TOMEValue& value) {
    // A live value hangs directly off its data instance. A saved run value has none, so its
    // instance is reached through the saved result's ParentData, and it stays null when that is
    // null too.
    const TOMEDataInst* instance = value.DataInstParent();
    if (instance == nullptr) {
        if (const TOMEParseRes* saved = value.ParseResParent()) instance = saved->ParentData;
    }
    return instance != nullptr ? instance->DataTemplate : nullptr;
}

int DefaultViewOf(const TfrmKARUMDIParent& frame, const TOMEValue& value) {
    const TOMEDataTemp* dataTemplate = TemplateOf(value);
    // Without a template the numeric view is chosen, the same outcome as an unknown view kind in
    // the switches below.
    return dataTemplate != nullptr ? frame.Manager().GetDefaultView(*dataTemplate) : defaultview::Numeric;
}

}  // namespace

TfrmKARUMDIChild* OpenValueView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title) {
    // Any default view other than Graph and Map, numeric included, goes to the numeric opener.
    switch (DefaultViewOf(frame, value)) {
    case defaultview::Graph: return OpenGraphView(frame, value, title);
    case defaultview::Map: return OpenRasterView(frame, value, title);
    default: return OpenNumericView(frame, value, title);
    }
}

TfrmKARUMDIChild* OpenNumericView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title) {
    const auto& open = frame.EntryPoints().numeric;
    // The std::function is tested before the call because calling an empty one throws
    // std::bad_function_call.
    return open ? open(value, title) : nullptr;
}

TfrmKARUMDIChild* OpenRasterView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title) {
    const auto& open = frame.EntryPoints().raster;
    return open ? open(value, title) : nullptr;
}

TfrmKARUMDIChild* OpenRasterCopy(TfrmKARUMDIParent& frame, TfrmKARUMDIChild& over, TOMEValue& value,
                                 const QString& title, int zoomSteps) {
    const auto& open = frame.EntryPoints().rasterCopy;
    return open ? open(over, value, title, zoomSteps) : nullptr;
}

TfrmKARUMDIChild* OpenGraphView(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title) {
    const auto& open = frame.EntryPoints().graph;
    return open ? open(value, title) : nullptr;
}

bool ResizeMatrix(TfrmKARUMDIParent& frame, TOMEValue& value) {
    const auto& open = frame.EntryPoints().resizeMatrix;
    // The && short-circuits, so an empty opener gives false, the same answer as a cancelled
    // dialog.
    return open && open(value);
}

bool EditScalarValues(TfrmKARUMDIParent& frame, TOMEDObject& object) {
    const auto& open = frame.EntryPoints().editScalars;
    return open && open(object);
}

bool EditTemporalInformation(TfrmKARUMDIParent& frame, TOMEValue& value, const QString& title) {
    const auto& open = frame.EntryPoints().editTemporalInformation;
    return open && open(value, title);
}

void EditLinks(TfrmKARUMDIParent& frame, TOMEDObject* source, TOMEDObject* destination, TOMEDataInst* sourceData,
               TOMEDataLink* link, TOMEDataInst* destinationData) {
    // There is nothing to report back, so an empty opener just makes the call a no-op.
    if (const auto& open = frame.EntryPoints().editLinks) open(source, destination, sourceData, link, destinationData);
}

void OpenImportWizard(TfrmKARUMDIParent& frame, TOMEDataInst* instance) {
    if (const auto& open = frame.EntryPoints().importWizard) open(instance);
}

bool CanOpenNumericView(const TfrmKARUMDIParent& frame) { return static_cast<bool>(frame.EntryPoints().numeric); }
bool CanOpenRasterView(const TfrmKARUMDIParent& frame) { return static_cast<bool>(frame.EntryPoints().raster); }
bool CanOpenGraphView(const TfrmKARUMDIParent& frame) { return static_cast<bool>(frame.EntryPoints().graph); }

// Takes the same branch as OpenValueView, so the enabled state and the open action agree for the
// same value.
bool CanOpenValueView(const TfrmKARUMDIParent& frame, const TOMEValue& value) {
    switch (DefaultViewOf(frame, value)) {
    case defaultview::Graph: return CanOpenGraphView(frame);
    case defaultview::Map: return CanOpenRasterView(frame);
    default: return CanOpenNumericView(frame);
    }
}

}  // namespace dorirav
