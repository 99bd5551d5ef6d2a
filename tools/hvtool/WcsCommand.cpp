/*
 * Turns a pixel into a sky position or back, using the solution in one FITS header, and prints
 * both as one JSON line. The numbers are checked first, then the header alone is read, its picture
 * size and solution are taken, and the Wcs built from them does the mapping. Every refusal is an
 * exception thrown before the line is printed, so the output holds a whole answer or nothing.
 */
#include "Commands.h"

#include "common/InvariantNumber.h"
#include "pictures/FitsReader.h"
#include "sky/PlateSolution.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view Usage = "usage: hvtool wcs FILE --pix X Y | --sky RA DEC";
constexpr double RadiansPerDegree = std::numbers::pi / 180;

double ParseNumber(const std::string& text) {
    const auto value = ParseInvariantDouble(text);
    // The finite check turns away values such as infinity or NaN, which would otherwise run
    // through the mapping into the result.
    if (!value || !std::isfinite(*value)) {
        throw std::invalid_argument(fmt::format("'{}' is not a number", text));
    }
    return *value;
}

// The picture size the solution refers to. A Bayer frame is read binned 2x2, but its solution describes the full
// frame, so the size comes from the header rather than from the picture.
int HeaderSize(const FitsHeader& header, std::string_view keyword, const std::string& file) {
    const auto found = header.find(keyword);
    // A missing keyword, a value that is no whole number and a size below 1 end in the same error.
    const auto size = found == header.end() ? std::nullopt : ParseInvariantInt(found->second);
    if (!size || *size < 1) {
        throw std::runtime_error(fmt::format("{} has no picture size ({}) in its header", file, keyword));
    }
    return *size;
}

} // namespace

int RunWcs(Arguments args) {
    if (args.size() != 4 || (args[1] != "--pix" && args[1] != "--sky")) {
        throw std::invalid_argument(std::string(Usage));
    }
    const std::string& file = args[0];
    const bool fromPixel = args[1] == "--pix";
    const double first = ParseNumber(args[2]);
    const double second = ParseNumber(args[3]);
    if (!fromPixel && std::abs(second) > 90) {
        throw std::invalid_argument(fmt::format("Declination {} is outside -90 to 90 degrees", args[3]));
    }

    const FitsImage picture = FitsReader::ReadHeaderOnly(file);
    const int width = HeaderSize(picture.Header, "NAXIS1", file);
    const int height = HeaderSize(picture.Header, "NAXIS2", file);
    const auto solution = PlateSolution::FromFitsHeader(picture.Header, width, height);
    if (!solution) {
        throw std::runtime_error(fmt::format("{} has no sky solution in its header", file));
    }
    const Wcs wcs = solution->ToWcs();

    // The pair typed fills both readings; the branch below replaces the one that was not given. An
    // RA typed as 370 is therefore printed as 370.
    PixelPoint pixel{.X = first, .Y = second};
    double raDeg = first;
    double decDeg = second;
    if (fromPixel) {
        const SkyPoint sky = wcs.PixelToSky(pixel.X, pixel.Y);
        raDeg = sky.Ra / RadiansPerDegree;
        decDeg = sky.Dec / RadiansPerDegree;
    } else {
        // Only this direction needs the inverse of the CD matrix, and a matrix with determinant 0
        // has none, so --pix skips the test.
        const double det = wcs.Det();
        if (det == 0 || !std::isfinite(det)) {
            throw std::runtime_error(
                fmt::format("The sky solution of {} cannot map the sky to pixels: its CD matrix is singular", file));
        }
        const auto projected = wcs.SkyToPixel(raDeg * RadiansPerDegree, decDeg * RadiansPerDegree);
        if (!projected) {
            throw std::runtime_error(fmt::format(
                "The sky point RA {} Dec {} lies 90 degrees or more from the centre of {} and has no pixel position",
                args[2], args[3], file));
        }
        pixel = *projected;
    }
    const nlohmann::ordered_json result{{"X", pixel.X}, {"Y", pixel.Y}, {"Ra", raDeg}, {"Dec", decDeg}};
    fmt::print("{}\n", result.dump());
    return 0;
}

} // namespace halvorn::hvtool
