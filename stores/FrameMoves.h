#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

class ScanCache;

// One frame file to move out of the way and where it should go (FileMover takes the next free name there).
struct PlannedMove {
    std::string From;
    std::filesystem::path Target;
};

// What a run of moves did. A file whose move the scan database could not follow is moved all the same (nothing is
// lost: its stored measurement stays under the old name, and the frame is measured again when next scanned), so it
// is among Moved and also among Unrecorded, and the move is reported with a warning.
struct FrameMoveReport {
    std::vector<std::pair<std::string, std::string>> Moved{}; // (from, to) of every file that moved, in order
    std::vector<std::string> Unrecorded{}; // of those, the files (their old paths) the database kept as they were
    std::optional<std::string> DatabaseFailure{}; // the database's first refusal, when any
    std::vector<std::string> Failures{};          // "<file name>: <why>" of each file that stayed where it was

    // The warning for the moves the database did not follow ("2 moved frames keep their stored measurement under
    // the old name (The scan database cannot be written: ...); they are measured again when next scanned."); empty
    // when it followed every one.
    std::string Warning() const;
};

// Moves frames out of the way for the summary's move (FileMover::Move each, in order) and tells the scan database
// of each move. A file that cannot be moved is a failure and the next is moved; a stop request leaves the files not
// moved yet where they are. Runs on a background thread; the cache may be null (no scan database).
class FrameMoves {
public:
    static FrameMoveReport Run(const std::vector<PlannedMove>& plan, ScanCache* cache, std::stop_token stop);
};

} // namespace halvorn::app
