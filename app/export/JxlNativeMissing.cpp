/*
 * Stands in for the libjxl encoder with the same two functions, reporting no version and throwing
 * before any sample is examined.
 */
#include "export/JxlNative.h"

#include "export/ExportError.h"

namespace halvorn::app {

std::optional<std::string> JxlNative::Version() {
    return std::nullopt;
}

std::vector<std::uint8_t> JxlNative::Encode(std::span<const std::uint16_t>, int, int, int, float) {
    throw ExportError("JPEG XL needs libjxl, which was not found beside the app or on this system.");
}

} // namespace halvorn::app
