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

// Where the suite keeps its one stack of the shared M 94 night (every frame, in name order, at the default
// options), with its report beside it as "m94.json". hvtool.StackCommandRealFrames.StacksTheM94NightWithEveryFrameUsed
// writes it and checks the picture; the tests that start from the stack run after it (the ctest fixture M94Night,
// tests/SharedStacks.cmake).
inline std::filesystem::path M94NightStackPath() {
    return std::filesystem::path(HALVORN_SHARED_STACKS) / "m94.fits";
}

// Stacks the shared M 94 night to M94NightStackPath(), its report beside it; the run's exit code and errors.
inline ProcessResult StackM94Night(const std::string& hvtool) {
    const std::filesystem::path stack = M94NightStackPath();
    std::filesystem::create_directories(stack.parent_path());
    std::vector<std::string> arguments{"stack", "--out", stack.string(), "--report",
                                       (stack.parent_path() / "m94.json").string()};
    for (const std::filesystem::path& frame : SharedDataFiles("osc-m94")) {
        arguments.push_back(frame.string());
    }
    return RunProcess(hvtool, arguments);
}

// The suite's stack of the shared M 94 night; empty when the frames are absent. A test run on its own, outside the
// fixture, or after hvtool was built again stacks the night first.
inline std::filesystem::path M94NightStack(const std::string& hvtool) {
    if (SharedDataFiles("osc-m94").empty()) {
        return {};
    }
    const std::filesystem::path stack = M94NightStackPath();
    std::error_code error;
    const auto stacked = std::filesystem::last_write_time(stack, error);
    if (error || stacked < std::filesystem::last_write_time(hvtool)) {
        const ProcessResult run = StackM94Night(hvtool);
        EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    }
    return stack;
}

} // namespace halvorn::testing
