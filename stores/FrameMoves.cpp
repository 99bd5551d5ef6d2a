/*
 * Works through a list of planned moves one file at a time and collects the outcome in a report.
 * The file is moved first and the cache told afterwards, so a refusal by the database never undoes
 * a move. Neither kind of failure ends the run.
 */
#include "stores/FrameMoves.h"

#include "stores/FileMover.h"
#include "stores/ScanCache.h"
#include "stores/ScanDatabaseError.h"

#include <fmt/format.h>

#include <system_error>

namespace halvorn::app {

std::string FrameMoveReport::Warning() const {
    if (Unrecorded.empty()) {
        return {};
    }
    const bool one = Unrecorded.size() == 1;
    return fmt::format("{} moved frame{} {} {} stored measurement under the old name ({}); {} measured again when next "
                       "scanned.",
                       Unrecorded.size(), one ? "" : "s", one ? "keeps" : "keep", one ? "its" : "their",
                       DatabaseFailure.value_or("the scan database refused the change"), one ? "it is" : "they are");
}

FrameMoveReport FrameMoves::Run(const std::vector<PlannedMove>& plan, ScanCache* cache, std::stop_token stop) {
    FrameMoveReport report;
    for (const PlannedMove& move : plan) {
        // Checked between files only: a move under way is finished and passed to the cache before
        // the run stops.
        if (stop.stop_requested()) {
            break;
        }
        std::filesystem::path moved;
        try {
            moved = FileMover::Move(move.From, move.Target);
        } catch (const std::system_error& error) {
            report.Failures.push_back(std::filesystem::path(move.From).filename().string() + ": " + error.what());
            continue;
        }
        // The path returned is recorded, not the planned target, since a taken name leads to a
        // numbered one.
        report.Moved.emplace_back(move.From, moved.string());
        if (cache == nullptr) {
            continue;
        }
        try {
            cache->Moved(move.From, moved.string());
        } catch (const ScanDatabaseError& error) {
            report.Unrecorded.push_back(move.From);
            // Later refusals add to Unrecorded but keep the first message.
            if (!report.DatabaseFailure) {
                report.DatabaseFailure = error.what();
            }
        }
    }
    return report;
}

} // namespace halvorn::app
