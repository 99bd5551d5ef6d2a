#pragma once

#include "stores/MasterInfo.h"
#include "stores/MasterKind.h"
#include "stores/MasterScanner.h"

#include <filesystem>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

class MasterLibrary;

// Masters found without being asked: among the frames (files with a calibration name), in the calibration folders
// beside the frames' folders and up to two levels above, and in the folders the user once pointed at; each place
// searched once while the program runs. The folders full of lights are never classified file by file.
class MastersNearFrames {
public:
    // A place to search: a folder, with its subfolders or only the files lying in it.
    struct Place {
        std::string Folder{};
        bool Recursive = false;

        // The folder, followed by "/**" when searched with its subfolders.
        std::string Key() const;
        bool operator==(const Place&) const = default;
    };

    // Whether a folder or file name marks calibration: "flat", "dark", "bias", "offset", "calib" or "master" in it,
    // case ignored.
    static bool IsCalibrationName(const std::string& name);

    // The places around the frames' folders (distinct, in first-seen order), then the remembered folders that exist.
    static std::vector<Place> PlacesNear(const std::vector<std::string>& frameFolders,
                                         const std::vector<std::string>& remembered);

    // Searches the places not searched before and remembers their masters in the library; the number of master
    // files the library did not know. Any thread; several searches may run at once.
    int FindNear(const MasterLibrary& library, const std::vector<Place>& places);

    // Scans one folder with its subfolders and remembers its masters; how many were remembered. A folder that
    // cannot be read fails with the file system's error.
    struct Remembered {
        MasterScan Scan{};
        int Count = 0;
        std::vector<MasterInfo> Masters{}; // the masters remembered, in the scan's order
    };
    static Remembered RememberIn(const MasterLibrary& library, const std::filesystem::path& folder,
                                 std::stop_token stop = {});

private:
    // Claims a place for this search; false when it was searched (or claimed) before.
    bool Claim(const Place& place);

    std::mutex m_lock;
    std::set<std::string> m_searched;
};

} // namespace halvorn::app
