#pragma once

// Real nights stacked and their stars listed through hvtool, for the checks run on the shared frames.
#include "support/Process.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {

struct StarPlace {
    double X, Y;
};

// The picture's brightest stars as hvtool stars lists them.
inline std::vector<StarPlace> BrightStars(const std::string& hvtool, const std::string& picture, int count) {
    const ProcessResult result = RunProcess(hvtool, {"stars", picture, "--max", std::to_string(count)});
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    std::vector<StarPlace> stars;
    if (result.ExitCode != 0) {
        return stars;
    }
    const nlohmann::json listed = nlohmann::json::parse(result.Output);
    for (const nlohmann::json& star : listed["Stars"]) {
        stars.push_back({star["X"].get<double>(), star["Y"].get<double>()});
    }
    return stars;
}

// Stacks the folder's frames whose names hold `night` into `out`, in name order; returns `out`.
inline std::string StackNight(const std::string& hvtool, const std::filesystem::path& out, const std::string& folder,
                              const std::string& night) {
    std::vector<std::string> arguments{"stack", "--out", out.string()};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.find(".fit") != std::string::npos && name.find(night) != std::string::npos) {
            arguments.push_back(entry.path().string());
        }
    }
    std::sort(arguments.begin() + 3, arguments.end());
    const ProcessResult stacked = RunProcess(hvtool, arguments);
    EXPECT_EQ(stacked.ExitCode, 0) << stacked.Errors;
    return out.string();
}

} // namespace halvorn::testing
