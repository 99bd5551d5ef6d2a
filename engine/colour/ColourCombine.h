#pragma once

#include "colour/ColourPalette.h"
#include "colour/ColourSky.h"
#include "display/StretchedImage.h"
#include "measure/Star.h"
#include "process/SpccOptions.h"
#include "sky/PlateSolution.h"

#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class GaiaConeQuery;
class PictureSolver;
struct NumberCulture;

// What a colour combination gives: the stretched picture, the colour-balance note ("" when none was made), the
// linear planes (red, green, blue: sky removed, one common pedestal added; bottom-up) and the factor (1 to 1.45)
// that widened the stretch's black-point distance.
struct ColourCombineResult {
    StretchedImage Image;
    std::string Note;
    std::vector<std::vector<float>> Linear;
    double BlackScale = 1;

    bool operator==(const ColourCombineResult&) const = default;
    std::string ToString() const;
};

// Registered per-filter planes of one size made into a colour picture by a palette: each channel's sky measured
// and removed, the channels brought to one noise level and mixed by the palette's table, broadband palettes
// balanced by their stars and their sky made neutral, the luminance folded in for LRGB, and the result stretched.
// Planes are width x height floats, bottom-up; a value counts as data when it is above 0 and finite.
class ColourCombine {
public:
    using Planes = std::map<char, std::span<const float>>;

    // The solver (may be none) solves the green plane when a calibration is asked for without a usable plate; the
    // catalogue (may be none) serves the balance's Gaia road.
    ColourCombine(const PictureSolver* solver, const GaiaConeQuery* catalogue, const NumberCulture& culture)
        : m_solver(solver), m_catalogue(catalogue), m_culture(culture) {}

    // Fails with InvalidOperation for a missing or mis-sized role or an unmeasurable sky, and with Cancelled when
    // the token is stopped (within one row's work, or the catalogue's wait). The plate is used only with options.
    ColourCombineResult Combine(ColourPalette palette, const Planes& planes, int width, int height,
                                std::span<const Star> stars, std::optional<PlateSolution> plate,
                                const std::optional<SpccOptions>& options, std::stop_token stop) const;

    // The skies Combine measures, by role (the mixing roles, then 'L' for LRGB).
    static std::map<char, ChannelSky> Skies(ColourPalette palette, const Planes& planes, int width, int height);

private:
    const PictureSolver* m_solver;
    const GaiaConeQuery* m_catalogue;
    const NumberCulture& m_culture;
};

} // namespace halvorn
