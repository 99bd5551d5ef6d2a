#pragma once

#include "measure/Star.h"
#include "process/SpccOptions.h"
#include "sky/PlateSolution.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace halvorn {

class GaiaConeQuery;
struct NumberCulture;

// The colour fixes of a freshly mixed broadband picture (sky removed, channels at one noise level, no-data pixels
// 0): gains that make the stars white, against the Gaia DR3 colours of the same stars when the picture is
// plate-solved, else by the stars' own colours; and the removal of the colour cast left in the darkest sky.
class StarBalance {
public:
    // Gains (red, green, blue) to apply, none when no balance is made; the note tells the user which.
    struct Gains {
        std::optional<std::array<double, 3>> Values;
        std::string Note;

        bool operator==(const Gains&) const = default;
        std::string ToString() const;
    };

    // The catalogue may be none: the catalogue road then finds no stars and the star road serves.
    StarBalance(const GaiaConeQuery* catalogue, const NumberCulture& culture)
        : m_catalogue(catalogue), m_culture(culture) {}

    // Reads the planes only. The catalogue is asked only for a plate with WCS; the wait for it ends with Cancelled
    // when the token is stopped.
    Gains BalanceGains(std::span<const float> red, std::span<const float> green, std::span<const float> blue,
                       int width, int height, std::span<const Star> stars, const std::optional<PlateSolution>& plate,
                       const std::optional<SpccOptions>& options, std::stop_token stop) const;

    // Takes the median red-minus-green and blue-minus-green offsets of the darkest sky cells of a 24-column grid
    // out of red and blue at every valid-mask pixel. Pictures under 64 pixels a side and pictures with fewer than 8
    // usable cells are left as they are.
    static void NeutralizeDifferentialSkyTilt(std::span<float> red, std::span<const float> green,
                                              std::span<float> blue, std::span<const std::uint8_t> mask, int width,
                                              int height);

private:
    const GaiaConeQuery* m_catalogue;
    const NumberCulture& m_culture;
};

} // namespace halvorn
