/*
 * Writes a frame's metadata as one line of text, with "none" standing in for an absent black or
 * white level.
 */
#include "pictures/raw/RawFrameInfo.h"

#include <fmt/format.h>

namespace halvorn {

std::string RawFrameInfo::ToString() const {
    // Doubled braces print as single ones. Arguments are matched to the names by position only, so
    // both must keep the same order.
    return fmt::format("RawFrameInfo {{ Make = {}, Model = {}, Width = {}, Height = {}, Pattern = {}, ShutterSec = {}, "
                       "IsoSpeed = {}, FocalLengthMm = {}, Timestamp = {}, CameraTemperatureC = {}, "
                       "SensorTemperatureC = {}, BlackLevel = {}, WhiteLevel = {} }}",
                       Make, Model, Width, Height, Pattern, ShutterSec, IsoSpeed, FocalLengthMm, Timestamp,
                       CameraTemperatureC, SensorTemperatureC, BlackLevel ? fmt::format("{}", *BlackLevel) : "none",
                       WhiteLevel ? fmt::format("{}", *WhiteLevel) : "none");
}

} // namespace halvorn
