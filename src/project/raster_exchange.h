#pragma once
// Moving a matrix value in and out of GIS rasters through GDAL: one band of
// any raster GDAL reads becomes a matrix (column x of the value is raster
// column x, row y raster row y counted from the top), and a matrix is
// written as a GeoTIFF or an ESRI ASCII grid. The raster's no-data cells
// read as the model's no-data value -9999 and are written back as the
// raster's no-data value. The grid's georeference travels with the value.

#include <memory>
#include <optional>
#include <string>

#include "model/value.h"
#include "project/georeference.h"

namespace dorirav {

class TOMEDataInst;
class TOMEManager;

// The model's no-data value.
inline constexpr double kNoDataValue = -9999;

struct RasterImportOptions {
    int band = 1;  // from 1
    // None chooses from the band type: byte, integer (16-bit signed), single,
    // double for every other type. A byte band with no-data cells reads as
    // integer, since byte cannot hold -9999.
    std::optional<ValuePrecType> precision;
};

struct RasterImport {
    // None when the raster cannot be read into a value; `error` says why.
    std::unique_ptr<TOMEValue> value;
    // None when the raster has neither a transform nor a coordinate system.
    std::optional<Georeference> georeference;
    long long noDataCells = 0;
    std::string error;
};

RasterImport ReadRaster(const std::string& fileName, const RasterImportOptions& options);

// The number of bands of a raster; 0 when GDAL cannot open it.
int RasterBandCount(const std::string& fileName);

enum class RasterFormat { GeoTiff, AsciiGrid };

// "GTiff" and "AAIGrid", the names GDAL gives the formats.
std::string RasterFormatName(RasterFormat format);
std::optional<RasterFormat> RasterFormatNamed(const std::string& name);
// AsciiGrid for a ".asc" file, GeoTiff for anything else.
RasterFormat RasterFormatForFile(const std::string& fileName);

// Writes the value as a one-band raster of its precision's type, placed by
// `georeference` when it has one of the value's size. Throws
// std::runtime_error with GDAL's reason when the file cannot be written
// (nothing is left at `fileName` then).
void WriteRaster(const TOMEValue& value, const Georeference* georeference, RasterFormat format,
                 const std::string& fileName);

// Reads the raster into the instance's value and keeps its georeference
// with the instance. False with `error` set, changing nothing, when the
// raster cannot be read or the value cannot take it.
bool ImportRaster(TOMEManager& manager, TOMEDataInst& instance, const std::string& fileName,
                  const RasterImportOptions& options, std::string& error);

// Where an exported value of the instance lies: the instance's own
// georeference when it fits the value's size, otherwise that of the first
// data of the same object that fits it (results computed over an imported
// grid lie where the grid lies).
struct ExportPlacement {
    std::optional<Georeference> georeference;
    // The data whose georeference it is, when another than the instance.
    const TOMEDataInst* borrowedFrom = nullptr;
    // Set when the instance's own georeference was left out for its size.
    std::string warning;
};
ExportPlacement PlacementForExport(const TOMEManager& manager, const TOMEDataInst& instance, const TOMEValue& value);

}  // namespace dorirav
