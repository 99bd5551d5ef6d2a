#pragma once

#include "catalog/CatalogTable.h"
#include "catalog/DeepSkyObject.h"
#include "catalog/TargetCheck.h"
#include "sky/V3.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvorn {

// The deep-sky catalogue: galaxies, nebulae, clusters and other objects merged from the catalogue tables, the
// named stars, and an index of every object's names. Built once and read-only afterwards, so any number of
// threads may use it at once. Angles passed in are degrees; field sizes are a solution's field width and height.
class SkyCatalog {
public:
    // The catalogue of the tables compiled into the engine, built on first use: concurrent first users wait for
    // the one build, and a failed build throws the same error on every use.
    static const SkyCatalog& Shared();

    // Builds the catalogue from the tables (see SkyCatalogBuild.cpp for the merge order). Throws
    // std::runtime_error for a missing table and std::out_of_range for a missing column.
    static SkyCatalog Build(const CatalogTables& tables);

    // The catalogue of these objects (in this order) and named stars (brightest first).
    SkyCatalog(std::vector<DeepSkyObject> objects, std::vector<NamedStar> namedStars);

    const std::vector<DeepSkyObject>& Objects() const { return m_objects; }
    const std::vector<NamedStar>& NamedStars() const { return m_namedStars; }
    // Each object's direction, in the order of Objects (NaN components without a numeric position).
    const std::vector<V3>& Directions() const { return m_directions; }
    // How many normalised names the index holds.
    size_t NameCount() const { return m_nameIndex.size(); }

    // The object whose normalised name equals the normalised name, else the one found under the catalogue's own
    // spelling ("Sharpless 155" finds Sh2-155, "B33" finds Barnard 33).
    std::optional<DeepSkyObject> Find(std::string_view name) const;

    // A frame's target name resolved to one object, tolerating panel words ("NGC 7000 panel 2") and a missing or
    // extra type word ("Pelican" finds the Pelican Nebula). None for a blank or unknown name.
    std::optional<DeepSkyObject> ResolveName(std::string_view name) const;

    // The at most `count` objects a frame centred at (raDeg, decDeg) of that field size most likely shows, best
    // first. Empty when the smaller field side is not above 0.
    std::vector<TargetCandidate> Candidates(double raDeg, double decDeg, double fovWidthDeg, double fovHeightDeg,
                                            int count) const;

    // Whether the frame's target name resolves and the object is in the frame, with three suggestions.
    TargetCheck CheckTarget(std::string_view name, double raDeg, double decDeg, double fovWidthDeg,
                            double fovHeightDeg) const;

    // Whether the object's centre lies within half the field diagonal plus its own radius of the frame centre.
    static bool InFrame(const DeepSkyObject& object, double raDeg, double decDeg, double fovWidthDeg,
                        double fovHeightDeg);

    // Only the letters and digits of any script, lower-cased: the key of the name index.
    static std::string Normalise(std::string_view text);

private:
    std::optional<DeepSkyObject> Lookup(const std::string& normalised) const;

    std::vector<DeepSkyObject> m_objects;
    std::vector<NamedStar> m_namedStars;
    std::unordered_map<std::string, size_t> m_nameIndex;
    // Each object's direction (NaN components without a numeric position), so a candidate search needs no
    // trigonometry per object.
    std::vector<V3> m_directions;
};

} // namespace halvorn
