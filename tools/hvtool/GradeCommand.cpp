#include "Commands.h"
#include "FrameMeasuring.h"

#include "common/NumberCulture.h"
#include "grading/RejectFor.h"
#include "grading/RuleSettings.h"
#include "grading/SessionRules.h"
#include "measure/FrameAnalyzer.h"
#include "measure/FrameResult.h"

#include <cstddef>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view Usage = "usage: hvtool grade DIR_OR_FILES... [--reject-for KIND ...]";

struct GradeOptions {
    std::vector<fs::path> Inputs; // folders and files, in the order given
    RuleSettings Settings;
};

GradeOptions ParseOptions(Arguments args) {
    GradeOptions options;
    std::vector<std::string> rejectFor;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--reject-for") {
            if (i + 1 >= args.size()) {
                throw std::invalid_argument("hvtool grade: --reject-for needs a value");
            }
            rejectFor.push_back(args[++i]);
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument(fmt::format("hvtool grade: unknown option '{}'", arg));
        } else {
            options.Inputs.emplace_back(arg);
        }
    }
    if (options.Inputs.empty()) {
        throw std::invalid_argument(std::string(Usage));
    }
    if (!rejectFor.empty()) {
        options.Settings.RejectFor = ParseRejectFor(fmt::format("{}", fmt::join(rejectFor, ",")));
    }
    return options;
}

// The files to grade: a folder gives the frame files directly in it, in name order, and a file stands for itself;
// a file named twice is graded once.
std::vector<fs::path> FilesOf(const std::vector<fs::path>& inputs) {
    std::vector<fs::path> files;
    std::set<fs::path> seen;
    for (const auto& input : inputs) {
        std::error_code error;
        std::vector<fs::path> found;
        if (fs::is_directory(input, error)) {
            found = ListFrames({input});
        } else {
            found.push_back(input);
        }
        for (auto& path : found) {
            const fs::path full = fs::absolute(path, error);
            if (seen.insert((error ? path : full).lexically_normal()).second) {
                files.push_back(std::move(path));
            }
        }
    }
    return files;
}

// Prints an array with one element on each line, so that every frame and every session reads as one line.
std::string LinePerElement(const nlohmann::ordered_json& array) {
    std::string text = "[";
    for (std::size_t i = 0; i < array.size(); ++i) {
        text += i == 0 ? "\n    " : ",\n    ";
        text += array[i].dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    return text + (array.empty() ? "]" : "\n  ]");
}

struct SessionCounts {
    std::string Key;
    int Frames = 0;
    int Good = 0;
    int Bad = 0;
};

} // namespace

// Measures frames as a scan does, grades each by itself and then against its session, and prints every frame's
// outcome and every session's counts.
int RunGrade(Arguments args) {
    const GradeOptions options = ParseOptions(args);
    const std::vector<fs::path> files = FilesOf(options.Inputs);
    std::vector<FrameResult> records(files.size());
    const int starsKept = FrameAnalyzer::StarsKept(static_cast<int>(files.size()));
    ForEachFrame(files, [&](std::size_t i) {
        records[i] = MeasureFile(files[i], options.Settings);
        records[i].KeepBrightestStars(starsKept);
    });
    std::vector<FrameResult*> frames;
    for (auto& record : records) {
        frames.push_back(&record);
    }
    SessionRules::Apply(frames, options.Settings, {}, NumberCulture::Invariant());

    nlohmann::ordered_json frameList = nlohmann::ordered_json::array();
    std::vector<SessionCounts> sessions;
    std::unordered_map<std::string, std::size_t> sessionIndex;
    for (const FrameResult& record : records) {
        nlohmann::ordered_json frame = {{"Path", record.Path}};
        if (record.SessionSize > 0) {
            const std::string key = SessionRules::SessionKey(record);
            const auto [found, added] = sessionIndex.try_emplace(key, sessions.size());
            if (added) {
                sessions.push_back({.Key = key});
            }
            SessionCounts& counts = sessions[found->second];
            ++counts.Frames;
            ++(record.Verdict == "good" ? counts.Good : counts.Bad); // a frame with stars is never "unknown"
            frame["Session"] = key;
        } else {
            frame["Session"] = nullptr;
        }
        frame["Verdict"] = record.Verdict;
        frame["Reasons"] = record.Reasons;
        frame["Warnings"] = record.Warnings;
        frame["SessionSize"] = record.SessionSize;
        if (record.Error) {
            frame["Error"] = *record.Error;
        }
        frameList.push_back(std::move(frame));
    }
    nlohmann::ordered_json sessionList = nlohmann::ordered_json::array();
    for (const SessionCounts& counts : sessions) {
        sessionList.push_back(
            {{"Session", counts.Key}, {"Frames", counts.Frames}, {"Good", counts.Good}, {"Bad", counts.Bad}});
    }
    fmt::print("{{\n  \"Frames\": {},\n  \"Sessions\": {}\n}}\n", LinePerElement(frameList),
               LinePerElement(sessionList));
    return 0;
}

} // namespace halvorn::hvtool
