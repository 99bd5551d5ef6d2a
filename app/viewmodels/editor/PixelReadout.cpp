/*
 * Builds the pieces of the readout line, padding numbers so that the text doesn't shift.
 * LinearFormat derives a pattern and a width from a layer's peak, and LinearPart applies them to
 * each sample, so columns depend on the layer and not on the pixel.
 */
#include "viewmodels/editor/PixelReadout.h"

#include "common/NumberCulture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace halvorn::app {

namespace {

// Significant digits a linear value keeps, whole and decimal together.
constexpr int Significant = 5;
constexpr std::string_view Separator = "   \u00b7   ";

// Text that is already wide enough is returned whole, never cut.
std::string Padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Linear(float value, const PixelReadout::Columns& columns) {
    return Padded(NumberCulture::Invariant().Format(value, columns.Pattern), static_cast<std::size_t>(columns.Width));
}

} // namespace

PixelReadout::Columns PixelReadout::LinearFormat(double peak) {
    // A peak below 1, infinite or NaN counts as one whole digit, which also keeps log10 away from
    // zero and negative values.
    int digits = 1;
    if (peak >= 1 && std::isfinite(peak)) {
        digits = static_cast<int>(std::floor(std::log10(peak))) + 1;
    }
    // A peak of 1234.5 has 4 whole digits, which leaves 1 decimal, the pattern "0.0" and a width
    // of 7. A peak of 65535 has 5, so no decimals and a width of 6.
    const int decimals = std::clamp(Significant - digits, 0, Significant);
    if (decimals == 0) {
        return {"0", digits + 1};
    }
    // Room for the digits, the point and one more place, which a minus sign can take.
    return {"0." + std::string(static_cast<std::size_t>(decimals), '0'), digits + 1 + decimals + 1};
}

std::string PixelReadout::Shown(std::uint8_t value) {
    return fmt::format("{} ({:>3})", NumberCulture::Invariant().Format(value / 255.0, "0.000"), value);
}

std::string PixelReadout::Coordinates(int x, int y, int imageWidth, int imageHeight) {
    // In a picture 6000 wide, x = 12 is padded to four characters.
    return fmt::format("X {}  Y {}", Padded(std::to_string(x), std::to_string(imageWidth).size()),
                       Padded(std::to_string(y), std::to_string(imageHeight).size()));
}

std::string PixelReadout::ShownPart(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool colour) {
    // A mono picture shows the red argument alone.
    if (!colour) {
        return fmt::format("{}shown  {}", Separator, Shown(red));
    }
    return fmt::format("{}shown  R {}  G {}  B {}", Separator, Shown(red), Shown(green), Shown(blue));
}

std::string PixelReadout::LinearPart(std::string_view label, std::span<const float> values, double peak) {
    const Columns columns = LinearFormat(peak);
    if (values.size() == 3) {
        return fmt::format("{}{}  R {}  G {}  B {}", Separator, label, Linear(values[0], columns),
                           Linear(values[1], columns), Linear(values[2], columns));
    }
    // Any count other than three shows the first value only, and an empty span leaves just the
    // label.
    return fmt::format("{}{}  {}", Separator, label, values.empty() ? std::string() : Linear(values[0], columns));
}

} // namespace halvorn::app
