#include "pictures/SampleWhiteLevel.h"

#include "common/InvariantNumber.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace halvorn {

namespace {

std::optional<double> Number(const FitsHeader& header, std::string_view keyword) {
    const auto found = header.find(keyword);
    if (found == header.end()) {
        return std::nullopt;
    }
    const auto value = ParseInvariantDouble(found->second);
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// The stored integers of a FITS BITPIX: bytes are unsigned, wider integers signed.
std::optional<std::pair<double, double>> StoredRange(double bitpix) {
    if (bitpix == 8) {
        return std::pair{0.0, 255.0};
    }
    if (bitpix == 16 || bitpix == 32 || bitpix == 64) {
        const double half = std::ldexp(1.0, static_cast<int>(bitpix) - 1);
        return std::pair{-half, half - 1};
    }
    return std::nullopt;
}

} // namespace

std::optional<double> SampleWhiteLevel::Of(const FitsHeader& header) {
    if (const auto stated = Number(header, Keyword); stated && *stated > 0) {
        return stated;
    }
    const auto bitpix = Number(header, "BITPIX");
    const auto stored = bitpix ? StoredRange(*bitpix) : std::nullopt;
    if (!stored) {
        return std::nullopt;
    }
    const double zero = Number(header, "BZERO").value_or(0.0);
    const double scale = Number(header, "BSCALE").value_or(1.0);
    // A negative scale turns the range over: the white level is then the lowest stored integer's value.
    const double level = std::max(zero + scale * stored->first, zero + scale * stored->second);
    return level > 0 ? std::optional<double>(level) : std::nullopt;
}

} // namespace halvorn
