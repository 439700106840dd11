/*
 * Makes small georeferenced rasters with GDAL, imports them into the Elevation data of one object,
 * and checks the chosen precision, the cells and the no-data marking. Import keeps the
 * georeference in the project settings. After reopening, PlacementForExport recovers it, and
 * WriteRaster writes a file that ReadBack opens with GDAL again, comparing type, no-data, cells,
 * transform and coordinate system. Other tests cover a chosen precision, refusals that must leave
 * the project unchanged, write failures, borrowing a georeference from a same-sized value, and how
 * the stored georeference survives readers that ignore it.
 */
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "project/georeference.h"
#include "project/raster_exchange.h"
#include "project/settings.h"
#include "project_fixture.h"

namespace dorirav {
namespace {

// Used both as a cell and as a no-data value; NaN never equals itself, so cells are compared with
// isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A rotated grid, so that every coefficient of the transform is tried.
constexpr std::array<double, 6> kRotated{500000, 30, 0.5, 4100000, 0.25, -30};
// GDAL's transform order is origin x, cell width, row rotation, origin y, column rotation, cell
// height; kRotated sets both rotation terms, and kNorthUp has none, which an ASCII grid needs.
constexpr std::array<double, 6> kNorthUp{500000, 25, 0, 4100000, 0, -25};

std::string UtmWkt() {
    // Gives the coordinate system for EPSG code 32633 as WKT; GDAL allocates the text, so it is
    // copied into a string and freed with CPLFree.
    OGRSpatialReference crs;
    crs.importFromEPSG(32633);
    char* wkt = nullptr;
    crs.exportToWkt(&wkt);
    std::string text = wkt;
    CPLFree(wkt);
    return text;
}

// Describes a raster to make; with cells in rows from the top, cell (x, y) is cells[(y - 1) *
// width + x - 1].
struct RasterFile {
    GDALDataType type = GDT_Float32;
    int width = 3;
    int height = 2;
    std::vector<double> cells;  // row by row from the top
    std::optional<double> noData;
    std::array<double, 6> transform = kRotated;
};

void MakeRaster(const std::string& path, const char* driverName, const RasterFile& raster) {
    GDALAllRegister();
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    // Built in memory first, because some drivers, the ASCII grid one among them, write only by
    // copying a dataset and not through Create.
    GDALDataset* dataset = mem->Create("", raster.width, raster.height, 1, raster.type, nullptr);
    // Copied because SetGeoTransform and RasterIO take non-const pointers.
    std::array<double, 6> transform = raster.transform;
    dataset->SetGeoTransform(transform.data());
    dataset->SetProjection(UtmWkt().c_str());
    GDALRasterBand* band = dataset->GetRasterBand(1);
    if (raster.noData) band->SetNoDataValue(*raster.noData);
    std::vector<double> cells = raster.cells;
    // Cells are passed as doubles, and GDAL converts them to the band's type.
    ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, raster.width, raster.height, cells.data(), raster.width, raster.height,
                             GDT_Float64, 0, 0, nullptr),
              CE_None);
    // A strict copy, so a driver that cannot keep the data as given fails instead of writing an
    // approximation.
    GDALDataset* copy = GetGDALDriverManager()->GetDriverByName(driverName)->CreateCopy(path.c_str(), dataset, TRUE,
                                                                                        nullptr, nullptr, nullptr);
    // CPLGetLastErrorMsg carries GDAL's reason for the failure.
    ASSERT_NE(copy, nullptr) << CPLGetLastErrorMsg();
    GDALClose(copy);
    GDALClose(dataset);
}

struct WrittenRaster {
    GDALDataType type = GDT_Unknown;
    std::vector<double> cells;
    std::optional<double> noData;
    std::array<double, 6> transform{};
    std::string wkt;
};

WrittenRaster ReadBack(const std::string& path) {
    WrittenRaster read;
    GDALDataset* dataset = GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY);
    // On failure the result is the default struct, with type GDT_Unknown and no cells.
    if (dataset == nullptr) {
        ADD_FAILURE() << "GDAL cannot open " << path;
        return read;
    }
    GDALRasterBand* band = dataset->GetRasterBand(1);
    read.type = band->GetRasterDataType();
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    // A no-data value is kept only when the band declares one.
    if (hasNoData != 0) read.noData = noData;
    const int width = dataset->GetRasterXSize();
    const int height = dataset->GetRasterYSize();
    read.cells.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Cells come back as doubles, whatever the band's type.
    EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, width, height, read.cells.data(), width, height, GDT_Float64, 0, 0,
                             nullptr),
              CE_None);
    dataset->GetGeoTransform(read.transform.data());
    read.wkt = dataset->GetProjectionRef();
    GDALClose(dataset);
    return read;
}

// Compared by meaning, since a driver may word the same system differently in WKT; text that will
// not parse counts as different.
bool SameCrs(const std::string& a, const std::string& b) {
    OGRSpatialReference first;
    OGRSpatialReference second;
    return first.importFromWkt(a.c_str()) == OGRERR_NONE && second.importFromWkt(b.c_str()) == OGRERR_NONE &&
           first.IsSame(&second);
}

// NaN compares equal to NaN here.
void ExpectSameCells(const std::vector<double>& actual, const std::vector<double>& expected) {
    // Stops on a size mismatch before any indexing.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << "cell " << i;
        else
            EXPECT_EQ(actual[i], expected[i]) << "cell " << i;
    }
}

class RasterExchangeTest : public testing::ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // Every test starts from a new project with class Land, its Elevation and Slope templates,
        // and one object Hill.
        ASSERT_EQ(manager.NewProject(PathOf("land.zud")), 0);
        TOMEClass* land = AddClass("Land");
        AddTemplate(land, "Elevation");
        AddTemplate(land, "Slope");
        hill_ = AddObject(land, "Hill");
    }
    TOMEDataInst& Elevation() { return *DataOf(hill_, "Elevation"); }
    TOMEValue& Value() { return *Elevation().Value; }

    // Saves, closes and opens the project again.
    void Reopen() {
        // The id is kept because hill_ has to be looked up again in the reopened project.
        const int id = hill_->ObjectID;
        ASSERT_EQ(manager.SaveProject(), 0);
        manager.CloseProject();
        ASSERT_EQ(manager.OpenProject(PathOf("land.zud")), 0) << manager.GetLastErrorText();
        hill_ = manager.GetDObjectByID(id);
        ASSERT_NE(hill_, nullptr);
    }

    TOMEDObject* hill_ = nullptr;
};

struct RoundTripCase {
    const char* name;
    RasterFile raster;
    ValuePrecType precision;         // chosen on import
    GDALDataType writtenType;        // written on export
    std::optional<double> writtenNoData;
};

// Three columns, two rows; the middle of the top row is the no-data cell
// where the raster has one.
const RoundTripCase kRoundTrips[] = {
    {"Byte", {GDT_Byte, 3, 2, {1, 2, 3, 250, 0, 255}, std::nullopt}, VP_BYTE, GDT_Byte, std::nullopt},
    // -9999 needs a wider precision than byte.
    {"ByteWithNoData", {GDT_Byte, 3, 2, {1, 255, 3, 250, 0, 7}, 255.0}, VP_INTEGER, GDT_Int16, 255.0},
    {"ByteDeclaringUnusedNoData", {GDT_Byte, 3, 2, {1, 2, 3, 250, 0, 7}, 255.0}, VP_BYTE, GDT_Byte, 255.0},
    {"Integer", {GDT_Int16, 3, 2, {-5, -32768, 300, 32767, 0, -1}, -32768.0}, VP_INTEGER, GDT_Int16, -32768.0},
    {"Single", {GDT_Float32, 3, 2, {0.5, -3.4028234663852886e38, 0.125, 2000.25, -1, 7}, -3.4028234663852886e38},
     VP_SINGLE, GDT_Float32, -3.4028234663852886e38},
    {"Double", {GDT_Float64, 3, 2, {0.1, -1e300, 1e-300, 2000.123456789, -1, 7}, -1e300}, VP_DOUBLE,
     GDT_Float64, -1e300},
    // NaN marks no-data too; it goes back out as -9999.
    {"DoubleNaN", {GDT_Float64, 3, 2, {0.1, kNaN, 3, 4, 5, 6}, kNaN}, VP_DOUBLE, GDT_Float64, -9999.0},
    // Wider integers read as double, which keeps them exactly.
    {"UnsignedWord", {GDT_UInt16, 3, 2, {65535, 0, 40000, 1, 2, 3}, std::nullopt}, VP_DOUBLE, GDT_Float64, -9999.0},
};

// A byte raster with a cell at its no-data value is widened to integer, while one that declares
// 255 but never uses it stays byte; UnsignedWord declares no no-data yet is written with -9999.
TEST_F(RasterExchangeTest, GeoTiffRoundTripKeepsCellsNoDataAndGeoreference) {
    for (const RoundTripCase& test : kRoundTrips) {
        SCOPED_TRACE(test.name);
        const std::string source = PathOf(std::string(test.name) + ".tif");
        MakeRaster(source, "GTiff", test.raster);

        std::string error;
        // Empty options leave the band and the precision to the import.
        ASSERT_TRUE(ImportRaster(manager, Elevation(), source, {}, error)) << error;
        ASSERT_EQ(Value().Width(), 3);
        ASSERT_EQ(Value().Height(), 2);
        EXPECT_EQ(Value().Precision(), test.precision);
        // Column x, row y from the top.
        EXPECT_EQ(Value().GetElement(3, 1), test.raster.cells[2]);
        // Row by row, (3,1) is cells[2] and (1,2) is cells[(2 - 1) * 3 + 1 - 1] = cells[3].
        EXPECT_EQ(Value().GetElement(1, 2), test.raster.cells[3]);
        // A cell counts as no-data only when the raster declares a value, and then NaN counts as
        // well.
        const auto isNoData = [&test](double cell) {
            return test.raster.noData && (cell == *test.raster.noData || std::isnan(cell));
        };
        // The middle of the top row, cells[1], is the no-data cell in the cases that have one.
        EXPECT_EQ(Value().GetElement(2, 1), isNoData(test.raster.cells[1]) ? kNoDataValue : test.raster.cells[1]);

        Reopen();
        // After the reopen, the placement must come from the georeference stored in the project,
        // with no warning.
        const ExportPlacement placement = PlacementForExport(manager, Elevation(), Value());
        const std::optional<Georeference>& kept = placement.georeference;
        ASSERT_TRUE(kept);
        EXPECT_TRUE(placement.warning.empty());
        const std::string exported = PathOf(std::string(test.name) + "-out.tif");
        WriteRaster(Value(), &*kept, RasterFormat::GeoTiff, exported);

        const WrittenRaster written = ReadBack(exported);
        EXPECT_EQ(written.type, test.writtenType);
        EXPECT_EQ(written.noData.has_value(), test.writtenNoData.has_value());
        if (written.noData && test.writtenNoData) {
            EXPECT_EQ(*written.noData, *test.writtenNoData);
        }
        std::vector<double> expected = test.raster.cells;
        // Cells become the written no-data only in cases that declare one, and each of those cases
        // has writtenNoData set.
        for (double& cell : expected)
            if (isNoData(cell)) cell = *test.writtenNoData;
        ExpectSameCells(written.cells, expected);
        // Checked for exact equality, so the rotation terms must be neither lost nor rounded.
        EXPECT_EQ(written.transform, kRotated);
        EXPECT_TRUE(SameCrs(written.wkt, UtmWkt())) << written.wkt;
    }
}

TEST_F(RasterExchangeTest, AsciiGridRoundTrip) {
    const RasterFile raster{GDT_Float32, 3, 2, {1.5, -9999, 3, 4, 5.25, 6}, -9999.0, kNorthUp};
    MakeRaster(PathOf("in.asc"), "AAIGrid", raster);
    std::string error;
    ASSERT_TRUE(ImportRaster(manager, Elevation(), PathOf("in.asc"), {}, error)) << error;
    // Column 2, row 2 is cells[(2 - 1) * 3 + 1] = cells[4] = 5.25.
    EXPECT_EQ(Value().GetElement(2, 2), 5.25);

    const std::optional<Georeference> kept = PlacementForExport(manager, Elevation(), Value()).georeference;
    ASSERT_TRUE(kept);
    // The format follows the file extension, regardless of case.
    EXPECT_EQ(RasterFormatForFile(PathOf("out.ASC")), RasterFormat::AsciiGrid);
    WriteRaster(Value(), &*kept, RasterFormat::AsciiGrid, PathOf("out.asc"));
    const WrittenRaster written = ReadBack(PathOf("out.asc"));
    // The -9999 cell goes out as -9999, the declared no-data, so the expected cells are the source
    // cells unchanged.
    ExpectSameCells(written.cells, raster.cells);
    ASSERT_TRUE(written.noData);
    EXPECT_EQ(*written.noData, -9999);
    EXPECT_EQ(written.transform, kNorthUp);
    EXPECT_TRUE(SameCrs(written.wkt, UtmWkt()));
}

TEST_F(RasterExchangeTest, ChosenPrecisionAndBand) {
    MakeRaster(PathOf("in.tif"), "GTiff", {GDT_Float32, 3, 2, {1.5, 2, 3, 4, 5, 6}, std::nullopt});
    RasterImportOptions options;
    // Overrides the single precision that a Float32 source gets by default.
    options.precision = VP_DOUBLE;
    std::string error;
    ASSERT_TRUE(ImportRaster(manager, Elevation(), PathOf("in.tif"), options, error)) << error;
    EXPECT_EQ(Value().Precision(), VP_DOUBLE);
    // 1.5 is exact in both single and double precision, so equality holds.
    EXPECT_EQ(Value().GetElement(1, 1), 1.5);
}

TEST_F(RasterExchangeTest, RefusalsLeaveTheProjectAsItWas) {
    // One band of bytes declaring 0 as no-data, with its second cell at 0.
    MakeRaster(PathOf("one-band.tif"), "GTiff", {GDT_Byte, 3, 2, {1, 0, 3, 4, 5, 6}, 0.0});
    {
        std::ofstream(PathOf("notes.txt")) << "not a raster\n";
        // Far too many cells, in a few bytes of raster description.
        std::ofstream(PathOf("huge.vrt")) << "<VRTDataset rasterXSize=\"30000\" rasterYSize=\"30000\">"
                                             "<VRTRasterBand dataType=\"Float32\" band=\"1\"/></VRTDataset>\n";
    }
    struct Refusal {
        const char* name;
        std::string file;
        RasterImportOptions options;
        const char* message;
    };
    // Options are given as band, then precision; bands count from 1, so 0 is refused like 2.
    const Refusal refusals[] = {
        {"NotARaster", PathOf("notes.txt"), {}, "cannot be read as a raster"},
        {"Missing", PathOf("missing.tif"), {}, "cannot be read as a raster"},
        {"BandOutOfRange", PathOf("one-band.tif"), {2, std::nullopt}, "has 1 band; band 2 does not exist"},
        {"BandZero", PathOf("one-band.tif"), {0, std::nullopt}, "band 0 does not exist"},
        {"TooLarge", PathOf("huge.vrt"), {}, "30000 x 30000 = 900000000 cells; a value of single precision holds "
                                             "at most 536870911"},
        {"ByteCannotHoldNoData", PathOf("one-band.tif"), {1, VP_BYTE}, "byte precision cannot hold"},
    };
    // A known state is saved first, so each refusal can be checked against this stream and the
    // modified flag.
    Value().Resize(2, 2);
    Value().SetElement(2, 2, 42);
    ASSERT_EQ(manager.SaveProject(), 0);
    const std::string before = manager.GetFileAccess().WriteDataStream();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        std::string error;
        // Each refusal must return false, name its reason, and leave the stream byte-equal and the
        // project unmodified.
        EXPECT_FALSE(ImportRaster(manager, Elevation(), refusal.file, refusal.options, error));
        EXPECT_NE(error.find(refusal.message), std::string::npos) << error;
        EXPECT_EQ(manager.GetFileAccess().WriteDataStream(), before);
        EXPECT_FALSE(manager.IsModified());
    }
}

TEST_F(RasterExchangeTest, WriteFailureLeavesNoFile) {
    Value().Resize(2, 2);
    // An ASCII grid cannot be rotated.
    Georeference rotated;
    // A 2 by 2 georeference matches the value's size, so the refusal comes from the rotation
    // alone.
    rotated.width = 2;
    rotated.height = 2;
    rotated.transform = kRotated;
    EXPECT_THROW(WriteRaster(Value(), &rotated, RasterFormat::AsciiGrid, PathOf("out.asc")), std::runtime_error);
    // The failed write must not leave a partial file.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.asc")));
    // Without a georeference, a GeoTIFF write into a folder that does not exist must also throw.
    EXPECT_THROW(WriteRaster(Value(), nullptr, RasterFormat::GeoTiff, PathOf("no/such/folder/out.tif")),
                 std::runtime_error);
}

// Results computed over an imported grid lie where it lies; a georeference
// of another size is left out.
TEST_F(RasterExchangeTest, ExportPlacement) {
    TOMEValue& slopeValue = *DataOf(hill_, "Slope")->Value;
    MakeRaster(PathOf("in.tif"), "GTiff", {GDT_Float32, 3, 2, {1, 2, 3, 4, 5, 6}, std::nullopt});
    std::string error;
    ASSERT_TRUE(ImportRaster(manager, Elevation(), PathOf("in.tif"), {}, error)) << error;

    // Slope, sized 3 by 2 like the imported Elevation and with no georeference of its own, borrows
    // Elevation's.
    slopeValue.Resize(3, 2);
    ExportPlacement placement = PlacementForExport(manager, *DataOf(hill_, "Slope"), slopeValue);
    ASSERT_TRUE(placement.georeference);
    EXPECT_EQ(placement.georeference->transform, kRotated);
    EXPECT_EQ(placement.borrowedFrom, &Elevation());

    // At a size other than 3 by 2, Slope finds nothing to borrow.
    slopeValue.Resize(3, 3);
    EXPECT_FALSE(PlacementForExport(manager, *DataOf(hill_, "Slope"), slopeValue).georeference);

    // Elevation's own georeference is dropped once its value no longer matches, and the warning
    // gives both sizes.
    Value().Resize(4, 2);
    placement = PlacementForExport(manager, Elevation(), Value());
    EXPECT_FALSE(placement.georeference);
    EXPECT_NE(placement.warning.find("3 x 2 cells, the value has 4 x 2"), std::string::npos) << placement.warning;
}

// The georeference rides in the project settings file: a reader that knows
// nothing of it reads the project unchanged and writes it back untouched.
TEST_F(RasterExchangeTest, GeoreferenceInTheProjectFileIsKeptAndIgnoredByOtherReaders) {
    MakeRaster(PathOf("in.tif"), "GTiff", {GDT_Float32, 3, 2, {1, 2, 3, 4, 5, 6}, -1.0});
    std::string error;
    ASSERT_TRUE(ImportRaster(manager, Elevation(), PathOf("in.tif"), {}, error)) << error;
    // Import stores the georeference, its no-data value included, in a project settings section
    // for this data.
    const std::optional<Georeference> imported = LoadGeoreference(manager.GetSettings(), Elevation());
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->noData, -1.0);
    const std::string withGeoreference = manager.GetFileAccess().WriteDataStream();

    // Without the section, the stream is that of the same project never
    // georeferenced: the items before the settings are untouched.
    manager.GetSettings().EraseSection(GeoreferenceSection(Elevation()));
    const std::string plain = manager.GetFileAccess().WriteDataStream();
    const std::size_t settingsStart = plain.find("[VOZE]");
    ASSERT_NE(settingsStart, std::string::npos);
    // The four bytes before the settings text hold its length, which differs between the two
    // streams, so the comparison stops short of them.
    EXPECT_EQ(withGeoreference.substr(0, settingsStart - 4), plain.substr(0, settingsStart - 4));

    // Reading the stream as any reader of the format does, then writing other
    // settings and saving, keeps the section.
    TSettings otherReader;
    // A separate settings object and file access stand for a reader that knows nothing of
    // georeferences.
    TOMEFileAccessClass file(otherReader);
    ASSERT_EQ(file.ReadDataStream(withGeoreference), 0) << file.LastError;
    // Writing an unrelated setting and then rewriting the stream must keep the section as it was.
    otherReader.WriteInteger("Run", "Max messages in log", 50);
    TSettings again;
    TOMEFileAccessClass reread(again);
    ASSERT_EQ(reread.ReadDataStream(file.WriteDataStream()), 0);
    EXPECT_EQ(LoadGeoreference(again, Elevation()), imported);

    // And through saving and opening the project file.
    manager.GetSettings().EraseSection(GeoreferenceSection(Elevation()));
    // Erased, then stored again, so the saved file holds the section as StoreGeoreference writes
    // it.
    StoreGeoreference(manager.GetSettings(), Elevation(), imported);
    Reopen();
    EXPECT_EQ(LoadGeoreference(manager.GetSettings(), Elevation()), imported);
}

TEST_F(RasterExchangeTest, DamagedGeoreferenceReadsAsNone) {
    const std::string section = GeoreferenceSection(Elevation());
    // Width and height are valid, so only the transform decides the result.
    manager.GetSettings().WriteInteger(section, "Width", 3);
    manager.GetSettings().WriteInteger(section, "Height", 2);
    // A non-number, and then only five numbers, each make the whole georeference read as none; six
    // numbers read back.
    manager.GetSettings().WriteString(section, "Transform", "1 2 x 4 5 6");
    EXPECT_FALSE(LoadGeoreference(manager.GetSettings(), Elevation()));
    manager.GetSettings().WriteString(section, "Transform", "1 2 3 4 5");
    EXPECT_FALSE(LoadGeoreference(manager.GetSettings(), Elevation()));
    manager.GetSettings().WriteString(section, "Transform", "1 2 3 4 5 6");
    EXPECT_TRUE(LoadGeoreference(manager.GetSettings(), Elevation()));
}

}  // namespace
}  // namespace dorirav
