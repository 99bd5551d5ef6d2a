#pragma once

#include "pictures/FitsImage.h"
#include "stacking/CalibrationMasters.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

// The masters a command calibrates a light with (--dark, --bias, --flat, --dark-flat) and the light's exposure
// (--exposure, else its EXPTIME or EXPOSURE card), read alike by every command that calibrates.
struct MasterOptions {
    std::optional<std::filesystem::path> Dark{};
    std::optional<std::filesystem::path> Bias{};
    std::optional<std::filesystem::path> Flat{};
    std::optional<std::filesystem::path> DarkFlat{};
    std::optional<double> ExposureSec{};

    bool Any() const { return Dark || Bias || Flat || DarkFlat; }

    // Takes one of the options above with its value; false for any other option.
    bool Take(std::string_view command, const std::string& option, const std::string& value);

    // The masters loaded for this light, in its data's range.
    CalibrationMasters Load(const FitsImage& light) const;
};

} // namespace halvorn::hvtool
