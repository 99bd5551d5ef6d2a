#pragma once

#include "stores/MasterKind.h"
#include "stores/UtcDate.h"

#include <cstdint>
#include <optional>
#include <string>

namespace halvorn::app {

// One remembered calibration master: its file and the calibration facts its header gave when it was remembered.
struct MasterInfo {
    std::string Path{}; // full path of the master file, exact text (the row's key)
    MasterKind Kind = MasterKind::Dark;
    std::optional<std::string> Camera{}; // INSTRUME, trimmed
    int Width = 0;                       // sensor pixels (a colour mosaic counted at full size)
    int Height = 0;
    std::optional<int> Binning{};        // XBINNING
    std::optional<double> Gain{};        // GAIN
    std::optional<double> Offset{};      // OFFSET
    std::optional<double> Temperature{}; // sensor, degrees C: CCD-TEMP, else SET-TEMP
    std::optional<double> Exposure{};    // seconds: EXPTIME, else EXPOSURE, else LIVETIME
    std::optional<std::string> Filter{}; // FILTER, trimmed
    std::optional<UtcTime> Date{};       // DATE-OBS, else DATE
    std::int64_t Size = 0;               // file length in bytes when remembered
    std::int64_t ModifiedTicks = 0;      // last write (UTC) when remembered, 100-ns ticks from 0001-01-01

    // The file-name part of Path.
    std::string FileName() const;
    // Whether the file exists now.
    bool Exists() const;

    bool operator==(const MasterInfo&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
