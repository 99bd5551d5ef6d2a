/*
 * Finds master files around the frames and hands them to the library. PlacesNear lists where to
 * look, reading folder names only; FindNear then claims each place, scans it and remembers what it
 * finds. The set of claimed places is the one shared state and is guarded by a lock, so searches
 * may overlap. RememberIn scans a folder the user named and bypasses the claims, so it can be
 * repeated, and it reports an unreadable folder instead of passing over it.
 */
#include "viewmodels/masters/MastersNearFrames.h"

#include "common/ReaderErrors.h"
#include "stores/MasterLibrary.h"
#include "stores/ScanDatabaseError.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <system_error>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Keep these in lower case: IsCalibrationName lowers the name before it looks for them.
constexpr std::array<std::string_view, 6> CalibrationWords = {"flat", "dark", "bias", "offset", "calib", "master"};
constexpr int LevelsWalked = 3; // the frames' folder, its parent and its parent's parent

// The immediate subfolders of a folder, sorted; an unreadable folder gives none.
std::vector<fs::path> SubfoldersOf(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code error;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        // A separate error code, so that one entry whose type cannot be read is skipped without
        // ending the listing. Links are passed over, which keeps the walk from being led elsewhere
        // in the tree.
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind)) {
            folders.push_back(it->path());
        }
    }
    if (error) {
        return {};
    }
    // A directory is listed in no promised order; sorting makes the order of the places
    // repeatable.
    std::ranges::sort(folders);
    return folders;
}

// Remembers one master; none when its file or the database refused it.
std::optional<MasterInfo> TryRemember(const MasterLibrary& library, const FoundMaster& master) {
    // One refused file must not end the search for the rest, so these errors become an empty
    // result; other exceptions pass through.
    try {
        return library.Remember(master.Path, master.Kind);
    } catch (const InvalidDataException&) {
    } catch (const NotSupportedException&) {
    } catch (const ScanDatabaseError&) {
    } catch (const fs::filesystem_error&) {
    }
    return std::nullopt;
}

} // namespace

std::string MastersNearFrames::Place::Key() const {
    return Recursive ? Folder + "/**" : Folder;
}

bool MastersNearFrames::IsCalibrationName(const std::string& name) {
    std::string lower = name;
    // The unsigned char matters: std::tolower is undefined for negative values, which bytes of
    // non-ASCII names can be.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::ranges::any_of(CalibrationWords,
                               [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

std::vector<MastersNearFrames::Place> MastersNearFrames::PlacesNear(const std::vector<std::string>& frameFolders,
                                                                    const std::vector<std::string>& remembered) {
    std::vector<Place> places;
    const auto add = [&](Place place) {
        // Frame folders often share parents, so the same subfolder turns up repeatedly. A folder
        // can still stand twice, once with its subfolders and once without, because Recursive is
        // part of the comparison.
        if (std::ranges::find(places, place) == places.end()) {
            places.push_back(std::move(place));
        }
    };
    for (const std::string& folder : frameFolders) {
        add({.Folder = folder, .Recursive = false});
        fs::path level(folder);
        // For frames in /astro/M31/lights this looks into that folder, /astro/M31 and /astro, and
        // so finds /astro/M31/flats and /astro/darks. A subfolder that itself holds frames is left
        // out, even if its name sounds like calibration.
        for (int i = 0; i < LevelsWalked && !level.empty(); ++i) {
            for (const fs::path& sub : SubfoldersOf(level)) {
                const std::string path = sub.string();
                if (IsCalibrationName(sub.filename().string()) && 
                    std::ranges::find(frameFolders, path) == frameFolders.end()) {
                    add({.Folder = path, .Recursive = true});
                }
            }
            // The parent of a root is the root itself, so without this stop it would be listed
            // again.
            if (!level.has_relative_path()) {
                break;
            }
            level = level.parent_path();
        }
    }
    for (const std::string& folder : remembered) {
        std::error_code error;
        if (fs::is_directory(folder, error)) {
            add({.Folder = folder, .Recursive = true});
        }
    }
    return places;
}

bool MastersNearFrames::Claim(const Place& place) {
    const std::lock_guard lock(m_lock);
    // Testing and marking happen in one step under the lock, so two searches cannot both take a
    // place.
    return m_searched.insert(place.Key()).second;
}

int MastersNearFrames::FindNear(const MasterLibrary& library, const std::vector<Place>& places) {
    int found = 0;
    for (const Place& place : places) {
        if (!Claim(place)) {
            continue;
        }
        std::vector<FoundMaster> masters;
        try {
            if (place.Recursive) {
                masters = MasterScanner::Scan(place.Folder).Masters;
            } else {
                MasterScanner::Files(place.Folder, MasterScanner::DeepestLevel, [&](const fs::path& file) {
                    if (IsCalibrationName(file.stem().string())) {
                        if (auto master = MasterScanner::Classify(file)) {
                            masters.push_back(std::move(*master));
                        }
                    }
                    return true;
                });
            }
        } catch (const fs::filesystem_error&) {
            continue; // the place stays searched: it is not tried again this run
        }
        for (const FoundMaster& master : masters) {
            // Asked before the master is remembered; afterwards the library could know it and it
            // would not count as new.
            if (!library.Knows(master.Path)) {
                ++found;
            }
            TryRemember(library, master);
        }
    }
    return found;
}

MastersNearFrames::Remembered MastersNearFrames::RememberIn(const MasterLibrary& library, const fs::path& folder,
                                                            std::stop_token stop) {
    // The scan passes over folders it cannot open; a folder the user named must say why it gave nothing.
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        // An existing path that is not a folder sets no error code, so one is supplied for the
        // exception.
        throw fs::filesystem_error("The folder cannot be opened", folder,
                                   error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    }
    Remembered remembered{.Scan = MasterScanner::Scan(folder, std::move(stop))};
    for (const FoundMaster& master : remembered.Scan.Masters) {
        if (auto info = TryRemember(library, master)) {
            ++remembered.Count;
            remembered.Masters.push_back(std::move(*info));
        }
    }
    return remembered;
}

} // namespace halvorn::app
