#pragma once

#include "workflow/FrameFiles.h"
#include "workflow/FrameScan.h"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class ScanRecords;
struct NumberCulture;

// A scan of chosen folders as the program runs it, in two steps so that a caller may choose in between which of
// the listed frames to read (the window keeps the rows it has): the listing, with the database's upkeep, then the
// scan of the chosen frames, their stored records looked up together and every light frame named after its target.
// hvtool runs both steps over every listed frame. The database is optional (none: every frame is read) and belongs
// to the caller.
class FolderScan {
public:
    static constexpr std::size_t LookupsAtOnce = 1000; // frames looked up in the database together

    struct ListRequest {
        std::vector<std::filesystem::path> Folders{};
        bool Subfolders = false;
        // Frames in a subfolder of this name, at any depth below a folder and in any case, are left out; empty
        // leaves none out.
        std::string RejectedSubfolder{};
        // Paths the caller shows: those neither listed nor on disk come back as vanished.
        std::vector<std::string> Shown{};
    };

    struct Listing {
        ScanFiles Files;                         // the frames (without the rejected subfolder), products, copies
        int Forgotten = 0;                       // stored frames forgotten because their files are gone
        std::vector<std::string> Vanished{};     // shown paths whose files are gone
        std::optional<std::string> StoreError{}; // the database's refusal to forget; the scan goes on without it
    };

    // Lists the folders' frames, then (unless stopped) forgets in the database the frames under them that are no
    // longer on disk. Throws the file system's error when a folder cannot be listed.
    static Listing List(const FrameFiles& files, const ListRequest& request, ScanRecords* records,
                        std::stop_token stop);

    // Scans the frames (FrameScan::Run over options.Inputs). With a database, its answers for every frame are read
    // together first, a thousand at a time so that a stop is heard; afresh reads and stores every frame again. Each
    // light frame reported carries its target's name (BatchTargetGuess::NameFrame).
    static FrameScan::Result Scan(const FrameScan::Options& options, ScanRecords* records, bool afresh,
                                  const NumberCulture& culture, const FrameScan::ReportProgress& report,
                                  std::stop_token stop);

    // Whether the file lies in a subfolder of that name (any case) somewhere below the root; never for a file
    // directly in the root, nor for an empty name.
    static bool InRejectedSubfolder(std::string_view subfolder, const std::filesystem::path& root,
                                    const std::filesystem::path& file);
};

} // namespace halvorn
