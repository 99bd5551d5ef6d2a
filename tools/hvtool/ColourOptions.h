#pragma once

#include "Commands.h"
#include "OptionsText.h"

#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "process/GaiaConeQuery.h"
#include "process/SpccOptions.h"
#include "process/tools/OutsideTools.h"
#include "sky/PlateSolution.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace halvorn::hvtool {

// What the colour commands share: the catalogue's options, the calibration's options as JSON, and a plate in the
// output.

// The catalogue's settings of one command: its addresses held where the program holds them, among the outside
// tools' settings, and the time one mirror is given.
struct ConeSettings {
    OutsideTools Tools{ProgramSearchRoots::FromEnvironment()};
    std::chrono::seconds AttemptTime = GaiaConeQuery::Options{}.AttemptTime;

    // Takes --gaia-hosts or --attempt-seconds at args[i] with its value; false for any other argument.
    bool Parse(Arguments args, std::size_t& i);

    GaiaConeQuery::Options QueryOptions() const;
};

// HaBlendOptions from a JSON object (or the file of one) with its field names; missing fields keep their defaults.
HaBlendOptions ParseBlendOptions(const std::string& given);

// NarrowbandCombineOptions from a JSON object (or the file of one) with its field names; missing fields keep their
// defaults.
NarrowbandCombineOptions ParseCombineOptions(const std::string& given);

// SpccOptions from a JSON object (or the file of one) with its field names; missing fields keep their defaults.
SpccOptions ParseSpccOptions(const std::string& given);

// {RaDeg, DecDeg, PixelScaleArcsec, RotationDeg}, or null.
nlohmann::ordered_json PlateJson(const std::optional<PlateSolution>& plate);

} // namespace halvorn::hvtool
