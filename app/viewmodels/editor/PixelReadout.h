#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace halvorn::app {

// The texts of the editor's pixel readout: where the pointer is, the displayed values there and the linear values
// of each layer, in columns that stay aligned as the pointer moves. Invariant culture throughout.
class PixelReadout {
public:
    // How linear values of a layer whose largest sample is peak are written: about five significant digits, and
    // the width they are padded to.
    struct Columns {
        std::string Pattern;
        int Width = 0;
    };
    static Columns LinearFormat(double peak);

    // A display byte as a fraction and itself: 128 reads "0.502 (128)", 7 reads "0.027 (  7)".
    static std::string Shown(std::uint8_t value);

    // "X   12  Y    7": each coordinate padded to as many characters as the picture's size has.
    static std::string Coordinates(int x, int y, int imageWidth, int imageHeight);

    // "   ·   shown  R ... G ... B ..." for a colour picture, "   ·   shown  ..." for a mono one.
    static std::string ShownPart(std::uint8_t red, std::uint8_t green, std::uint8_t blue, bool colour);

    // "   ·   <label>  R ...  G ...  B ..." for three values, "   ·   <label>  ..." for one.
    static std::string LinearPart(std::string_view label, std::span<const float> values, double peak);
};

} // namespace halvorn::app
