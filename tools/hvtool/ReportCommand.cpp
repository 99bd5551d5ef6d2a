/*
 * Splits the command line in two, measures and grades the frames, and prints one JSON object about
 * a single target and night. ParseChoices keeps the words it knows and leaves the rest to the
 * frame scan's own parser. The first matching light frame without an error becomes the anchor: its
 * target, and its night unless one was named, select the report, and it goes into the optics as
 * well. Rows and items hold pointers into the measured frames, so that vector must not change
 * until the output is built.
 */
#include "Commands.h"
#include "FrameCommands.h"

#include "common/NumberCulture.h"
#include "grading/SessionRules.h"
#include "measure/FrameResult.h"
#include "workflow/NightGrading.h"
#include "workflow/report/OpticsReport.h"
#include "workflow/report/SessionReport.h"
#include "workflow/report/SessionReportJson.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view Usage =
    "usage: hvtool report DIR_OR_FILES... [--target NAME] [--night YYYY-MM-DD] [--text] [--profile NAME] "
    "[--reject-for KIND ...]";

struct ReportChoices {
    std::optional<std::string> Target;
    std::optional<std::string> Night;
    bool Text = false;
    std::vector<std::string> Rest; // what the frame scan reads
};

// With --target M31 --text D1, Target becomes M31, Text becomes true and Rest holds only D1. A
// value is taken as it stands, even one that starts with --, and a repeated option replaces the
// earlier value. Unknown options are no error here, as they go on to ParseFrameOptions.
ReportChoices ParseChoices(Arguments args) {
    ReportChoices choices;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--target" || word == "--night") {
            if (i + 1 >= args.size()) {
                throw std::runtime_error(fmt::format("hvtool report: {} needs a value", word));
            }
            (word == "--target" ? choices.Target : choices.Night) = args[++i];
        } else if (word == "--text") {
            choices.Text = true;
        } else {
            choices.Rest.push_back(word);
        }
    }
    return choices;
}

std::string NightOf(const ReportRow& row) {
    return SessionRules::NightOf(row.Result->DateObs);
}

} // namespace

// Measures and grades frames as `grade` does, then prints the night report of one target's night: the target and
// night named, else those of the first light frame that was read without error, and the optics of the rig read
// from the star shapes of that night's frames.
int RunReport(Arguments args) {
    const ReportChoices choices = ParseChoices(args);
    const FrameScan::Options options = ParseFrameOptions(choices.Rest, "report", Usage);
    std::vector<FrameResult> records = MeasureFrames(options);
    NightGrading::Grade(records, options.Settings, NumberCulture::Invariant());

    const FrameResult* anchor = nullptr;
    for (const FrameResult& record : records) {
        // A frame without an object name counts as having the empty name, so a named target passes
        // it over unless that name is empty too.
        if (record.IsLightFrame() && !record.Error &&
            (!choices.Target || record.Object.value_or("") == *choices.Target) &&
            (!choices.Night || SessionRules::NightOf(record.DateObs) == *choices.Night)) {
            anchor = &record;
            break;
        }
    }
    std::optional<SessionReport> report;
    if (anchor != nullptr) {
        const std::string target = anchor->Object.value_or("");
        std::vector<ReportRow> rows;
        for (const FrameResult& record : records) {
            // Frames with an error and frames of other nights become rows too; Build is given the
            // night and NightOf along with them.
            if (record.IsLightFrame() && record.Object.value_or("") == target) {
                rows.push_back({&record, false});
            }
        }
        report = SessionReport::Build(target, choices.Night.value_or(SessionRules::NightOf(anchor->DateObs)), rows,
                                      NightOf);
    }
    std::optional<OpticsReport> optics;
    if (report) {
        std::vector<OpticsReport::Item> items;
        for (const FrameResult& record : records) {
            if (record.IsLightFrame()) {
                items.push_back({&record, record.Verdict != "bad", SessionRules::NightOf(record.DateObs)});
            }
        }
        // A report exists only when an anchor was found, which makes this dereference valid.
        optics = OpticsReport::Build(*anchor, report->Night, items);
    }
    nlohmann::ordered_json output = {{"NightReport", report ? SessionReportJson::Of(*report) : nullptr},
                                     {"NightOptics", optics ? SessionReportJson::Of(*optics) : nullptr}};
    if (choices.Text) {
        output["Text"] = report ? nlohmann::ordered_json(report->ToText()) : nullptr;
    }
    // Bytes that are not valid UTF-8 are replaced here, where the default handler would throw.
    fmt::print("{}\n", output.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return 0;
}

} // namespace halvorn::hvtool
