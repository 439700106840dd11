#pragma once
// Where a data instance's matrix lies on the ground: the affine transform
// from cell to map coordinates and the coordinate reference system, as the
// raster it was imported from gave them.
//
// It is kept in the project settings file, one section per data instance
// ("Georeference <object ID>/<template name>"), so a project file carrying
// it reads in every reader of the format: readers that do not know the
// section skip it and write it back unchanged.

#include <array>
#include <optional>
#include <string>

namespace dorirav {

class TOMEDataInst;
class TSettings;

struct Georeference {
    // The grid it describes; it applies to a value of this size only.
    int width = 0;
    int height = 0;
    // Map x = t[0] + column * t[1] + row * t[2], map y = t[3] + column * t[4]
    // + row * t[5], with column and row counted from 0 at the cell corner.
    std::array<double, 6> transform{0, 1, 0, 0, 0, 1};
    // Coordinate reference system as WKT on one line; empty when unknown.
    std::string crsWkt;
    // The source raster's own no-data value, written back on export.
    std::optional<double> noData;

    bool operator==(const Georeference&) const = default;
};

// The section name of the instance's georeference.
std::string GeoreferenceSection(const TOMEDataInst& instance);

// The instance's georeference; none when the settings hold none or hold one
// that does not read (then it is ignored as if absent).
std::optional<Georeference> LoadGeoreference(const TSettings& settings, const TOMEDataInst& instance);

// Replaces the instance's georeference; none removes it.
void StoreGeoreference(TSettings& settings, const TOMEDataInst& instance,
                       const std::optional<Georeference>& georeference);

}  // namespace dorirav
