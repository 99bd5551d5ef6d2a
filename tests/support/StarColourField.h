#pragma once

#include "process/PictureSolver.h"
#include "sky/PlateSolution.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace halvorn::testing {

// A small colour field whose stars the colour calibration measures, its plate and the catalogue of its stars as an
// earlier cone query would have left it in the user's cache.
namespace StarColourField {

inline constexpr int Width = 240;
inline constexpr int Height = 180;
// The BP-RP colour every cached catalogue star has (the reddened ones aside).
inline constexpr double CatalogueColour = 1.1;

// `count` stars (at most 70) red 1.2 and blue 0.8 times green on a grey sky with a little noise, one clipped star
// setting the largest values; the same field in each of the planes.
std::vector<std::vector<float>> Planes(int count, int planeCount = 3);

// A TAN plate of one arc-second pixels at (150°, +20°) over the field.
PlateSolution Plate();

// The catalogue of the field's first `count` stars, the last `reddened` of them too red for the colour model, in
// the cache under dataFolder that a query of the plate's cone reads.
void CacheCatalogue(const std::filesystem::path& dataFolder, int count, int reddened = 0);

} // namespace StarColourField

// A plate solver that answers with the solution it is given and counts its solves.
class FakePictureSolver : public PictureSolver {
public:
    bool Loaded = true;
    std::optional<PlateSolution> Solution;
    mutable int Solves = 0;

    bool IsAvailable() const override { return Loaded; }
    std::optional<PlateSolution> SolvePicture(const std::vector<std::span<const float>>&, int, int) const override {
        ++Solves;
        return Solution;
    }
    std::vector<Star> ExtractIsolatedStars(const std::vector<std::span<const float>>&, int, int, int) const override {
        return {};
    }
};

} // namespace halvorn::testing
