/*
 * Measures the frames named on the command line, grades them and prints one JSON object with a
 * list of frames and a list of sessions. The records pass from measuring to grading to printing in
 * the same vector. The outer object is put together as text, because the library's own indenting
 * would spread each frame over many lines.
 */
#include "Commands.h"
#include "FrameCommands.h"

#include "common/NumberCulture.h"
#include "grading/SessionRules.h"
#include "measure/FrameResult.h"
#include "workflow/FrameScan.h"
#include "workflow/NightGrading.h"

#include <cstddef>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view Usage = "usage: hvtool grade DIR_OR_FILES... [--profile NAME] [--reject-for KIND ...]";

// Prints an array with one element on each line, so that every frame and every session reads as one line.
std::string LinePerElement(const nlohmann::ordered_json& array) {
    std::string text = "[";
    for (std::size_t i = 0; i < array.size(); ++i) {
        // The first element gets a line break without a comma; an array without elements skips the
        // loop and prints as [].
        text += i == 0 ? "\n    " : ",\n    ";
        // Indent -1 keeps the element on one line. The replace handler puts U+FFFD in place of
        // bytes that are not valid UTF-8, as a file path may contain, where the default would
        // throw.
        text += array[i].dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }
    return text + (array.empty() ? "]" : "\n  ]");
}

} // namespace

// Measures frames as a scan does, grades each by itself and then against its session, and prints every frame's
// outcome and every session's counts.
int RunGrade(Arguments args) {
    const FrameScan::Options options = ParseFrameOptions(args, "grade", Usage);
    std::vector<FrameResult> records = MeasureFrames(options);
    // The verdicts, reasons and session sizes printed below are read from records after this call,
    // so it has to come before the loop.
    const std::vector<NightGrading::SessionCount> sessions =
        NightGrading::Grade(records, options.Settings, NumberCulture::Invariant());

    nlohmann::ordered_json frameList = nlohmann::ordered_json::array();
    for (const FrameResult& record : records) {
        nlohmann::ordered_json frame = {{"Path", record.Path}};
        // A session size of 0 means the frame was counted in no session, and its key prints as
        // null.
        frame["Session"] = record.SessionSize > 0 ? nlohmann::ordered_json(SessionRules::SessionKey(record)) : nullptr;
        frame["Verdict"] = record.Verdict;
        frame["Reasons"] = record.Reasons;
        frame["Warnings"] = record.Warnings;
        frame["RejectedFor"] = record.RejectedFor == IssueClass::None
                                   ? nlohmann::ordered_json(nullptr)
                                   : nlohmann::ordered_json(ToString(record.RejectedFor));
        frame["SessionSize"] = record.SessionSize;
        // This key is left out when there is no error, unlike Session and RejectedFor, which print
        // null.
        if (record.Error) {
            frame["Error"] = *record.Error;
        }
        frameList.push_back(std::move(frame));
    }
    nlohmann::ordered_json sessionList = nlohmann::ordered_json::array();
    for (const NightGrading::SessionCount& counts : sessions) {
        sessionList.push_back(
            {{"Session", counts.Key}, {"Frames", counts.Frames}, {"Good", counts.Good}, {"Bad", counts.Bad}});
    }
    // Doubled braces are how fmt writes a single literal brace.
    fmt::print("{{\n  \"Frames\": {},\n  \"Sessions\": {}\n}}\n", LinePerElement(frameList),
               LinePerElement(sessionList));
    return 0;
}

} // namespace halvorn::hvtool
