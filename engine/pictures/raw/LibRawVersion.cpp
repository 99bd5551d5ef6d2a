#include "pictures/raw/LibRawVersion.h"

#include <fmt/format.h>

namespace halvorn {

namespace {

constexpr int Major(int version) {
    return version >> 16;
}
constexpr int Minor(int version) {
    return (version >> 8) & 0xFF;
}
constexpr int Patch(int version) {
    return version & 0xFF;
}

// 0.21.0 to 0.22.255: the releases whose data record the reader knows.
constexpr int FirstAccepted = 0x001500;
constexpr int LastAccepted = 0x0016FF;

} // namespace

std::optional<std::string> LibRawVersion::Refusal(int found, int built) {
    // Releases of one series keep one data record, so the series the program was built against reads as built.
    const bool sameSeries = (found >> 8) == (built >> 8);
    if (sameSeries || (found >= FirstAccepted && found <= LastAccepted)) {
        return std::nullopt;
    }
    return fmt::format("the LibRaw library found is version {}.{}.{}; Veldrin needs 0.21 or 0.22", Major(found),
                       Minor(found), Patch(found));
}

std::string LibRawVersion::NotInstalled() {
    return "the LibRaw library is not installed next to Veldrin (libraw.so.25 or .23, libraw.25.dylib or libraw.dll)";
}

std::string LibRawVersion::Message(const std::string& reason) {
    return "RAW files need LibRaw: " + reason + ".";
}

} // namespace halvorn
