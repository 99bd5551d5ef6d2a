#pragma once

#include "stores/MasterKind.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

// A file the master scanner took for a calibration master.
struct FoundMaster {
    std::string Path{}; // as listed
    MasterKind Kind = MasterKind::Dark;
    std::string Reason{}; // how the kind was told: "dark from IMAGETYP", "dark flat from file name"

    bool operator==(const FoundMaster&) const = default;
    std::string ToString() const;
};

// A file that names itself a master but cannot serve as one, and why.
struct RefusedMaster {
    std::string Path{}; // as listed
    std::string Reason{}; // "it holds 0 of the 96 bytes of pixels its header announces"

    bool operator==(const RefusedMaster&) const = default;
};

struct MasterScan {
    std::vector<FoundMaster> Masters{}; // in listing order
    int FilesLooked = 0;                // files classified: the masters and the skipped
    int Skipped = 0;                    // files that are not masters, whose header cannot be read, or refused
    std::vector<RefusedMaster> Refused{}; // masters by their headers that lack their pixels, in listing order

    bool operator==(const MasterScan&) const = default;
    std::string ToString() const;
};

// Finds the calibration masters (master darks, flats, dark flats and biases of any stacking program) in a folder
// tree by their headers and names. It reads headers only and keeps nothing; callers remember what it finds
// (MasterLibrary::Remember). Stateless: any thread, several scans at once.
class MasterScanner {
public:
    static constexpr int DeepestLevel = 4; // the chosen folder is level 0
    static constexpr int MostFilesLooked = 600;

    // Classifies the FITS and XISF files of the tree, in listing order, until 600 have been looked at. A file whose
    // header cannot be read counts as skipped; a master whose file lacks the pixels its header announces (a
    // header-only file) is skipped and listed as refused, with its reason. A stop request ends the scan with std::runtime_error("The master
    // search was cancelled."), returning nothing.
    static MasterScan Scan(const std::filesystem::path& folder, std::stop_token stop = {});

    // Walks the listing: the folder's ".fit", ".fits", ".fts" and ".xisf" files (case ignored) ordered by path
    // with case ignored, then each subfolder's tree in the same order, down to level 4. Symbolic links to folders
    // are not followed; a folder that cannot be opened is passed over with its subfolders, while a failure in the
    // middle of reading a folder is thrown. `visit` returns false to stop the walk; Files then returns false too.
    static bool Files(const std::filesystem::path& folder, int depth,
                      const std::function<bool(const std::filesystem::path&)>& visit);

    // The master a file is, by its IMAGETYP (else FRAMETYP) and its name; none for a light frame, a single
    // calibration frame, anything else, and a file whose header cannot be read.
    static std::optional<FoundMaster> Classify(const std::filesystem::path& path);
};

} // namespace halvorn::app
