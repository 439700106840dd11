// Reading a band of a GIS raster into an object's data and writing a data
// value (or a run's saved value) out as a GeoTIFF or an ASCII grid.
#include <iostream>

#include "app/cli/cli.h"
#include "app/cli/commands.h"
#include "app/cli/options.h"
#include "model/items.h"
#include "project/raster_exchange.h"
#include "project/run_library.h"

namespace dorirav::cli {

int CommandImportRaster(const Words& words) {
    // --band and --precision take values and --yes is a flag; positions 0 to 3 are the project,
    // the object path, the template and the raster file.
    const Arguments arguments = ParseArguments(words, {"--band", "--precision"}, {"--yes"});
    const std::string& path = arguments.At(0, "PROJECT.zud");
    const std::string& objectPath = arguments.At(1, "OBJECT");
    const std::string& templateName = arguments.At(2, "TEMPLATE");
    const std::string& fileName = arguments.At(3, "FILE");
    RasterImportOptions options;
    options.band = NumberOption(arguments, "--band", 1, 1);
    // Only an explicit --precision overrides the precision in RasterImportOptions. The chosen
    // index is cast to ValuePrecType, which relies on the choices being listed in that
    // enumeration's order.
    if (arguments.Option("--precision") != nullptr)
        options.precision = static_cast<ValuePrecType>(
            ChoiceOption(arguments, "--precision", {"byte", "integer", "single", "double"}, VP_DOUBLE));

    Session session(arguments.Flag("--yes"));
    session.Open(path);
    TOMEDataInst& data = session.Data(session.Object(objectPath), templateName);
    std::string error;
    // A failed import throws with the text ImportRaster filled in, before the project is saved.
    if (!ImportRaster(session.Manager(), data, fileName, options, error)) throw CommandError(error);
    session.Save();
    // Size, precision and location are reported from the imported value after the save.
    const TOMEValue& value = *data.Value;
    std::cout << "Imported a " << value.Width() << " x " << value.Height() << ' ' << value.PrecisionName()
              << " matrix from band " << options.band << " into " << value.LocationText();
    // The georeference is read back from the project settings, so the message reports what was
    // stored.
    const std::optional<Georeference> georeference = LoadGeoreference(session.Manager().GetSettings(), data);
    std::cout << (georeference ? ", georeferenced" : ", without georeference") << '\n';
    return kSuccess;
}

int CommandExportRaster(const Words& words) {
    const Arguments arguments = ParseArguments(words, {"--format", "--run"}, {"--yes"});
    const std::string& path = arguments.At(0, "PROJECT.zud");
    const std::string& objectPath = arguments.At(1, "OBJECT");
    const std::string& templateName = arguments.At(2, "TEMPLATE");
    const std::string& fileName = arguments.At(3, "FILE");
    // The file name picks the format, and an explicit --format replaces that choice.
    RasterFormat format = RasterFormatForFile(fileName);
    if (const std::string* name = arguments.Option("--format")) {
        const std::optional<RasterFormat> named = RasterFormatNamed(*name);
        if (!named) throw UsageError("--format is GTiff or AAIGrid, not '" + *name + "'");
        format = *named;
    }

    Session session(arguments.Flag("--yes"));
    session.Open(path);
    TOMEDataInst& data = session.Data(session.Object(objectPath), templateName);
    const std::string what = templateName + " in " + objectPath;
    const TOMEValue* value = data.Value;
    // With --run, the exported value is the run's last saved value of this data instead of its
    // current value.
    if (const std::string* runName = arguments.Option("--run")) {
        const TOMEParseLib& run = FindRun(session.Manager().GetFileAccess(), *runName);
        value = LastSavedValue(run, data);
        if (value == nullptr) throw CommandError("the run " + run.MakeParseLibName() + " saved no value of " + what);
    }
    if (value == nullptr) throw CommandError("the data has no value");
    // The placement may borrow its georeference from another data instance. A warning is printed,
    // but the export still goes ahead.
    const ExportPlacement placement = PlacementForExport(session.Manager(), data, *value);
    if (!placement.warning.empty()) std::cerr << "dorirav export-raster: " << placement.warning << '\n';
    const std::optional<Georeference>& georeference = placement.georeference;
    // Without a georeference, the raster is written with a null georeference.
    WriteRaster(*value, georeference ? &*georeference : nullptr, format, fileName);
    std::cout << "Wrote " << what << " (" << value->Width() << " x " << value->Height() << ", "
              << value->PrecisionName() << ") to " << fileName << " as " << RasterFormatName(format);
    // When the georeference was borrowed and the lender has a template, the message names that
    // template.
    if (placement.borrowedFrom != nullptr && placement.borrowedFrom->DataTemplate != nullptr)
        std::cout << ", georeferenced as " << placement.borrowedFrom->DataTemplate->Name;
    else if (georeference)
        std::cout << ", georeferenced";
    std::cout << '\n';
    return kSuccess;
}

}  // namespace dorirav::cli
