/*
 * Moves a matrix value between one band of a GDAL raster and a column-major TOMEValue, in both
 * directions. ReadRaster opens the dataset, picks a precision, checks the size and allocates the
 * value, then ReadBandInto picks a ReadBand instantiation that reads chunks of rows and turns them
 * into the value's columns, mapping no-data cells to -9999. WriteRaster goes the other way through
 * WriteDatasets and WriteBand, writing -9999 back as the exported no-data value. Each public entry
 * registers the drivers once and holds a QuietErrors, so GDAL's last error message becomes the
 * reason reported. ImportRaster and PlacementForExport link these to a data instance and the
 * georeference kept in the project settings.
 */
#include "project/raster_exchange.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>
#include <cpl_error.h>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "model/items.h"
#include "project/manager.h"
#include "project/value_import.h"

namespace dorirav {
namespace {

// Rows are moved through a buffer of about this many cells at a time: large
// enough for GDAL to work in long runs, small enough to stay in the cache
// while the rows are turned into the value's columns.
constexpr std::size_t kChunkCells = std::size_t{1} << 20;
// Rows become columns a few columns at a time: each row's run of them is
// read in one go while their column runs stay in the cache.
constexpr int kTileColumns = 32;

void RegisterDrivers() {
    // call_once registers GDAL's drivers exactly once, even when several threads read or write
    // rasters at the same time.
    static std::once_flag once;
    std::call_once(once, [] { GDALAllRegister(); });
}

// Keeps GDAL from printing its errors while we work; the last one is read
// for our own message.
class QuietErrors {
public:
    // Resetting after pushing the quiet handler means Reason and Failed see only errors raised
    // while this guard is alive.
    QuietErrors() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    // Popping restores whatever handler was active before; copying is deleted so that no copy can
    // pop a second time.
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

    static std::string Reason() {
        const std::string message = CPLGetLastErrorMsg();
        return message.empty() ? std::string("GDAL gives no reason") : message;
    }
    // Counts CE_Failure and CE_Fatal only; warnings alone do not make a write fail.
    static bool Failed() { return CPLGetLastErrorType() >= CE_Failure; }
};

// Rows per chunk, so that one chunk holds about kChunkCells cells: width 3000 gives 1048576/3000 =
// 349 rows, clamped to the height; a width above 1048576 still gives 1 row.
int ChunkRows(int width, int height) {
    const std::size_t rows = kChunkCells / static_cast<std::size_t>(std::max(width, 1));
    return static_cast<int>(std::clamp<std::size_t>(rows, 1, static_cast<std::size_t>(height)));
}

// A UInt16 band, for example, reads as double, because the 16-bit signed integer cannot hold
// values such as 40000.
ValuePrecType PrecisionOfBand(GDALDataType type) {
    switch (type) {
    case GDT_Byte: return VP_BYTE;
    case GDT_Int16: return VP_INTEGER;
    case GDT_Float32: return VP_SINGLE;
    default: return VP_DOUBLE;  // wider integers and double keep every number exactly
    }
}

// The inverse of PrecisionOfBand for the value's four precisions; double, and anything outside the
// switch, ends at Float64.
GDALDataType BandTypeOf(ValuePrecType precision) {
    switch (precision) {
    case VP_BYTE: return GDT_Byte;
    case VP_INTEGER: return GDT_Int16;
    case VP_SINGLE: return GDT_Float32;
    case VP_DOUBLE: break;
    }
    return GDT_Float64;
}

// Whether cells of type Cell hold v exactly.
template <class Cell>
bool Holds(double v) {
    // Integer cells need a whole number in range: -9999 fails for uint8 but holds for int16. Float
    // needs an exact round trip: 0.5 holds, 0.1 does not. A double holds everything.
    if constexpr (std::is_integral_v<Cell>)
        return v == std::trunc(v) && v >= std::numeric_limits<Cell>::lowest() && v <= std::numeric_limits<Cell>::max();
    else if constexpr (std::is_same_v<Cell, float>)
        return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max() &&
               static_cast<double>(static_cast<float>(v)) == v;
    else
        return true;
}

// The store conversions of the value, per element type (a double value
// reads its cells as doubles and needs none).
bool StoreAs(std::uint8_t& cell, double v) {
    // False when WrapToByte gives nothing; the cell is left as it was and the reader reports the
    // position.
    const std::optional<std::uint8_t> converted = WrapToByte(v);
    if (converted) cell = *converted;
    return converted.has_value();
}
bool StoreAs(std::int16_t& cell, double v) {
    const std::optional<std::int16_t> converted = WrapToInteger(v);
    if (converted) cell = *converted;
    return converted.has_value();
}
// Never fails: any double is rounded to a single.
bool StoreAs(float& cell, double v) {
    cell = RoundToSingle(v);
    return true;
}

// noData is the band's own no-data value as GDAL reports it, kept for the georeference; a
// non-empty error stops the read.
struct BandReading {
    std::optional<double> noData;
    long long noDataCells = 0;
    std::string error;
};

// Reads the band into the value's columns, no-data cells (and NaN) as -9999.
// Cells come from GDAL as `Cell`: the value's own element type when the band
// has it (a plain copy), double otherwise, converted by the value's rules.
template <class T, class Cell>
BandReading ReadBand(GDALRasterBand& band, TOMEValue& value, GDALDataType cellType) {
    BandReading reading;
    int hasNoData = 0;
    const double noData = band.GetNoDataValue(&hasNoData);
    if (hasNoData != 0) reading.noData = noData;
    // A no-data value the cells cannot hold marks none of them.
    const bool marked = hasNoData != 0 && Holds<Cell>(noData);
    const Cell noDataCell = marked ? static_cast<Cell>(noData) : Cell{};
    // Byte cannot hold -9999; the caller refuses a byte value with no-data cells.
    const T noDataElement = Holds<T>(kNoDataValue) ? static_cast<T>(kNoDataValue) : T{};
    const int width = value.Width();
    const int height = value.Height();
    const int chunkRows = ChunkRows(width, height);
    std::vector<Cell> buffer(static_cast<std::size_t>(chunkRows) * static_cast<std::size_t>(width));
    T* cells = value.ElementsAs<T>();
    for (int top = 0; top < height; top += chunkRows) {
        const int rows = std::min(chunkRows, height - top);
        // Reads rows top..top+rows-1 packed row after row, width cells each, converted by GDAL to
        // cellType.
        if (band.RasterIO(GF_Read, 0, top, width, rows, buffer.data(), width, rows, cellType, 0, 0, nullptr) !=
            CE_None) {
            reading.error = QuietErrors::Reason();
            return reading;
        }
        for (int left = 0; left < width; left += kTileColumns) {
            const int right = std::min(width, left + kTileColumns);
            for (int y = 0; y < rows; ++y) {
                const Cell* in = buffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                // The value is column-major: element (x, y) sits at x*height + y, so with height
                // 500, cell x=3, y=10 is element 1510.
                T* out = cells + static_cast<std::size_t>(top + y);
                for (int x = left; x < right; ++x) {
                    const Cell cell = in[x];
                    T& element = out[static_cast<std::size_t>(height) * static_cast<std::size_t>(x)];
                    bool missing = marked && cell == noDataCell;
                    // NaN counts as missing only for floating cells, whatever the band's no-data
                    // value is.
                    if constexpr (std::is_floating_point_v<Cell>) missing = missing || std::isnan(cell);
                    if constexpr (std::is_same_v<Cell, T>) {
                        // The band's own type: a copy, with -9999 for no data.
                        element = missing ? noDataElement : cell;
                        reading.noDataCells += missing ? 1 : 0;
                    } else if (!StoreAs(element, missing ? kNoDataValue : static_cast<double>(cell))) {
                        reading.error = "The cell in column " + std::to_string(x + 1) + ", row " +
                                        std::to_string(top + y + 1) + " holds " + std::to_string(cell) + ", which " +
                                        PrecisionName(value.Precision()) + " precision cannot store.";
                        return reading;
                    } else {
                        reading.noDataCells += missing ? 1 : 0;
                    }
                }
            }
        }
    }
    return reading;
}

template <class T>
BandReading ReadBandAs(GDALRasterBand& band, TOMEValue& value) {
    // An Int16 band read into an integer value is copied as is; a UInt16 band into the same value
    // is requested as doubles and converted cell by cell.
    const GDALDataType own = BandTypeOf(value.Precision());
    if (band.GetRasterDataType() == own) return ReadBand<T, T>(band, value, own);
    return ReadBand<T, double>(band, value, GDT_Float64);
}

BandReading ReadBandInto(GDALRasterBand& band, TOMEValue& value) {
    switch (value.Precision()) {
    case VP_BYTE: return ReadBandAs<std::uint8_t>(band, value);
    case VP_INTEGER: return ReadBandAs<std::int16_t>(band, value);
    case VP_SINGLE: return ReadBandAs<float>(band, value);
    case VP_DOUBLE: break;
    }
    return ReadBandAs<double>(band, value);
}

// The size always comes from the dataset; nullopt only when GDAL gives neither a transform nor a
// coordinate system.
std::optional<Georeference> GeoreferenceOf(GDALDataset& dataset) {
    Georeference georeference;
    georeference.width = dataset.GetRasterXSize();
    georeference.height = dataset.GetRasterYSize();
    const bool placed = dataset.GetGeoTransform(georeference.transform.data()) == CE_None;
    const char* wkt = dataset.GetProjectionRef();
    georeference.crsWkt = wkt != nullptr ? wkt : "";
    if (!placed && georeference.crsWkt.empty()) return std::nullopt;
    return georeference;
}

// Keeps cells times ElementWidth(precision) within INT32_MAX; an empty string means the raster
// fits.
std::string SizeLimitProblem(int width, int height, ValuePrecType precision) {
    const long long cells = static_cast<long long>(width) * height;
    const long long limit = std::numeric_limits<std::int32_t>::max() / ElementWidth(precision);
    if (cells <= limit) return {};
    return "The raster has " + std::to_string(width) + " x " + std::to_string(height) + " = " +
           std::to_string(cells) + " cells; a value of " + PrecisionName(precision) + " precision holds at most " +
           std::to_string(limit) + ".";
}

// Closing through GDALClose when the pointer goes out of scope closes, and so flushes, the dataset
// on every return path.
struct DatasetCloser {
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// The no-data value a raster of `type` is given: the source raster's own
// when that type holds it, else -9999; none for byte, which holds neither
// (and whose values never hold -9999).
std::optional<double> ExportNoData(GDALDataType type, const Georeference* georeference) {
    // A Float32 source no-data value of -3.4e38 does not fit Int16, so an Int16 raster gets -9999.
    // A byte source value of 255 fits and is kept; a byte raster with no source value gets none.
    const std::optional<double> own = georeference != nullptr ? georeference->noData : std::nullopt;
    const auto fits = [type](double v) {
        switch (type) {
        case GDT_Byte: return Holds<std::uint8_t>(v);
        case GDT_Int16: return Holds<std::int16_t>(v);
        case GDT_Float32: return Holds<float>(v);
        default: return true;
        }
    };
    if (own && fits(*own)) return own;
    if (type == GDT_Byte) return std::nullopt;
    return kNoDataValue;
}

// Writes the value's columns into the band as rows, -9999 as `noData`.
template <class T>
bool WriteBand(const TOMEValue& value, GDALRasterBand& band, GDALDataType type, std::optional<double> noData) {
    const int width = value.Width();
    const int height = value.Height();
    // Substitution happens only when the exported no-data value differs from -9999 and the type is
    // not byte, so -9999 is never cast to uint8.
    const bool replace = noData && *noData != kNoDataValue && type != GDT_Byte;
    const T from = static_cast<T>(replace ? kNoDataValue : 0);
    const T to = static_cast<T>(replace ? *noData : 0);
    const int chunkRows = ChunkRows(width, height);
    std::vector<T> buffer(static_cast<std::size_t>(chunkRows) * static_cast<std::size_t>(width));
    const T* cells = value.ElementsAs<T>();
    for (int top = 0; top < height; top += chunkRows) {
        const int rows = std::min(chunkRows, height - top);
        for (int left = 0; left < width; left += kTileColumns) {
            const int right = std::min(width, left + kTileColumns);
            for (int y = 0; y < rows; ++y) {
                // Reads down column x of the value, a stride of height elements per cell, into row
                // y of the buffer.
                const T* in = cells + static_cast<std::size_t>(top + y);
                T* out = buffer.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (int x = left; x < right; ++x) {
                    const T v = in[static_cast<std::size_t>(height) * static_cast<std::size_t>(x)];
                    out[x] = (replace && v == from) ? to : v;
                }
            }
        }
        // A chunk is written only after all its tiles have filled the buffer.
        if (band.RasterIO(GF_Write, 0, top, width, rows, buffer.data(), width, rows, type, 0, 0, nullptr) !=
            CE_None)
            return false;
    }
    return true;
}

bool WriteBandFrom(const TOMEValue& value, GDALRasterBand& band, GDALDataType type, std::optional<double> noData) {
    switch (value.Precision()) {
    case VP_BYTE: return WriteBand<std::uint8_t>(value, band, type, noData);
    case VP_INTEGER: return WriteBand<std::int16_t>(value, band, type, noData);
    case VP_SINGLE: return WriteBand<float>(value, band, type, noData);
    case VP_DOUBLE: break;
    }
    return WriteBand<double>(value, band, type, noData);
}

// Errors are ignored so cleanup never hides the write error; an ASCII grid may also have left a
// .prj file beside it.
void RemoveWritten(const std::string& fileName, RasterFormat format) {
    std::error_code ignored;
    std::filesystem::remove(fileName, ignored);
    if (format == RasterFormat::AsciiGrid)
        std::filesystem::remove(std::filesystem::path(fileName).replace_extension(".prj"), ignored);
}

}  // namespace

RasterImport ReadRaster(const std::string& fileName, const RasterImportOptions& options) {
    RegisterDrivers();
    // Held for the whole read, so every Reason below refers to this call's own errors.
    const QuietErrors quiet;
    RasterImport result;
    Dataset dataset(GDALDataset::Open(fileName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!dataset) {
        result.error = fileName + " cannot be read as a raster: " + QuietErrors::Reason();
        return result;
    }
    const int bands = dataset->GetRasterCount();
    // For example, a file with 3 bands and band 4 requested is refused here, before anything is
    // allocated.
    if (options.band < 1 || options.band > bands) {
        result.error = fileName + " has " + std::to_string(bands) + " band" + (bands == 1 ? "" : "s") + "; band " +
                       std::to_string(options.band) + " does not exist.";
        return result;
    }
    GDALRasterBand& band = *dataset->GetRasterBand(options.band);
    const int width = dataset->GetRasterXSize();
    const int height = dataset->GetRasterYSize();
    int hasNoData = 0;
    band.GetNoDataValue(&hasNoData);
    ValuePrecType precision = options.precision.value_or(PrecisionOfBand(band.GetRasterDataType()));
    // Read a byte band with no-data wider first; it narrows again when no
    // cell turns out to be no-data.
    const bool narrowAfter = !options.precision && precision == VP_BYTE && hasNoData != 0;
    if (narrowAfter) precision = VP_INTEGER;

    // Checked with the final read precision, before the allocation it guards.
    if (std::string problem = SizeLimitProblem(width, height, precision); !problem.empty()) {
        result.error = std::move(problem);
        return result;
    }
    auto value = std::make_unique<TOMEValue>(width, precision, VF_MATRIX, height);
    // HasData is false when the elements could not be allocated.
    if (!value->HasData()) {
        result.error = "There is not enough memory for a value of " + std::to_string(width) + " x " +
                       std::to_string(height) + " elements.";
        return result;
    }
    const BandReading reading = ReadBandInto(band, *value);
    if (!reading.error.empty()) {
        result.error = fileName + ": " + reading.error;
        return result;
    }
    // Reachable only when byte precision was asked for explicitly, since narrowAfter already
    // widened the automatic case.
    if (reading.noDataCells > 0 && precision == VP_BYTE) {
        result.error = fileName + " has no-data cells, which read as -9999; byte precision cannot hold that.";
        return result;
    }
    if (narrowAfter && reading.noDataCells == 0) value->SetPrecision(VP_BYTE, false);
    result.georeference = GeoreferenceOf(*dataset);
    // The band's no-data value is kept only when there is a georeference to carry it.
    if (result.georeference) result.georeference->noData = reading.noData;
    result.noDataCells = reading.noDataCells;
    result.value = std::move(value);
    return result;
}

int RasterBandCount(const std::string& fileName) {
    RegisterDrivers();
    const QuietErrors quiet;
    const Dataset dataset(GDALDataset::Open(fileName.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    return dataset ? dataset->GetRasterCount() : 0;
}

std::string RasterFormatName(RasterFormat format) { return format == RasterFormat::AsciiGrid ? "AAIGrid" : "GTiff"; }

// Exact, case-sensitive match: "gtiff" gives none.
std::optional<RasterFormat> RasterFormatNamed(const std::string& name) {
    for (const RasterFormat format : {RasterFormat::GeoTiff, RasterFormat::AsciiGrid})
        if (RasterFormatName(format) == name) return format;
    return std::nullopt;
}

// The extension is lowercased, so ".ASC" also selects an ASCII grid.
RasterFormat RasterFormatForFile(const std::string& fileName) {
    std::string extension = std::filesystem::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".asc" ? RasterFormat::AsciiGrid : RasterFormat::GeoTiff;
}

namespace {

// Writes the raster; the reason it failed, or nothing. Every dataset is
// closed (and so flushed) on return.
std::string WriteDatasets(const TOMEValue& value, const Georeference* georeference, RasterFormat format,
                          const std::string& fileName) {
    // GTiff is created straight at fileName. GDAL's AAIGrid driver supports only CreateCopy, so an
    // ASCII grid is first built in memory and then copied to the file.
    const bool direct = format == RasterFormat::GeoTiff;
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(direct ? "GTiff" : "MEM");
    GDALDriver* copier = direct ? driver : GetGDALDriverManager()->GetDriverByName("AAIGrid");
    if (driver == nullptr || copier == nullptr) return "GDAL has no " + RasterFormatName(format) + " driver";
    const GDALDataType type = BandTypeOf(value.Precision());
    Dataset dataset(driver->Create(direct ? fileName.c_str() : "", value.Width(), value.Height(), 1, type, nullptr));
    if (!dataset) return QuietErrors::Reason();
    if (georeference != nullptr) {
        std::array<double, 6> transform = georeference->transform;
        dataset->SetGeoTransform(transform.data());
        if (!georeference->crsWkt.empty()) dataset->SetProjection(georeference->crsWkt.c_str());
    }
    GDALRasterBand& band = *dataset->GetRasterBand(1);
    const std::optional<double> noData = ExportNoData(type, georeference);
    if (noData) band.SetNoDataValue(*noData);
    if (!WriteBandFrom(value, band, type, noData)) return QuietErrors::Reason();
    if (!direct) {
        // The copy is closed at the end of this block, which finishes the ASCII file before the
        // final error check.
        const Dataset copy(copier->CreateCopy(fileName.c_str(), dataset.get(), FALSE, nullptr, nullptr, nullptr));
        if (!copy) return QuietErrors::Reason();
    }
    // Closing flushes a GeoTIFF to disk; a failure during that flush is caught by Failed.
    dataset.reset();
    return QuietErrors::Failed() ? QuietErrors::Reason() : std::string();
}

}  // namespace

void WriteRaster(const TOMEValue& value, const Georeference* georeference, RasterFormat format,
                 const std::string& fileName) {
    RegisterDrivers();
    const QuietErrors quiet;
    if (!value.HasData()) throw std::runtime_error("The value holds no elements to write.");
    // GDAL would write an ASCII grid north up, away from where the cells lie.
    if (format == RasterFormat::AsciiGrid && georeference != nullptr &&
        (georeference->transform[2] != 0 || georeference->transform[4] != 0))
        throw std::runtime_error("Cannot write " + fileName +
                                 ": an ASCII grid cannot hold a rotated grid; write a GeoTIFF instead.");
    const std::string problem = WriteDatasets(value, georeference, format, fileName);
    if (problem.empty()) return;
    // Removes any partial output, so a failed write leaves nothing at fileName.
    RemoveWritten(fileName, format);
    throw std::runtime_error("Cannot write " + fileName + ": " + problem);
}

bool ImportRaster(TOMEManager& manager, TOMEDataInst& instance, const std::string& fileName,
                  const RasterImportOptions& options, std::string& error) {
    if (instance.Value == nullptr) {
        error = "The data has no value to import into.";
        return false;
    }
    // The whole raster is read before the instance is touched, so a failure leaves the instance
    // unchanged.
    RasterImport imported = ReadRaster(fileName, options);
    if (!imported.value) {
        error = imported.error;
        return false;
    }
    if (!StoreImportedValue(manager, instance, *imported.value)) {
        error = "There is not enough memory for the imported value.";
        return false;
    }
    StoreGeoreference(manager.GetSettings(), instance, imported.georeference);
    return true;
}

// Example: own georeference 100 x 80 and value 50 x 40 sets a warning, and the search moves on to
// the object's other data; the first one of 50 x 40 is borrowed.
ExportPlacement PlacementForExport(const TOMEManager& manager, const TOMEDataInst& instance, const TOMEValue& value) {
    ExportPlacement placement;
    const auto fits = [&value](const Georeference& georeference) {
        return georeference.width == value.Width() && georeference.height == value.Height();
    };
    if (std::optional<Georeference> own = LoadGeoreference(manager.GetSettings(), instance)) {
        if (fits(*own)) {
            placement.georeference = std::move(own);
            return placement;
        }
        placement.warning = "The georeference kept with the data is for a grid of " + std::to_string(own->width) +
                            " x " + std::to_string(own->height) + " cells, the value has " +
                            std::to_string(value.Width()) + " x " + std::to_string(value.Height()) + ".";
    }
    // Without an object, a size-mismatch warning comes back without the suffix below.
    if (instance.Object == nullptr) return placement;
    for (const TOMEDataInst* other : instance.Object->DataInstances) {
        if (other == &instance) continue;
        std::optional<Georeference> georeference = LoadGeoreference(manager.GetSettings(), *other);
        if (georeference && fits(*georeference)) {
            placement.georeference = std::move(georeference);
            placement.borrowedFrom = other;
            return placement;
        }
    }
    // The suffix is added only when the instance's own georeference was rejected and no other data
    // fitted.
    if (!placement.warning.empty()) placement.warning += " The raster is written without georeference.";
    return placement;
}

}  // namespace dorirav
