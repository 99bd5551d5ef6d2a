/*
 * Picks out the frames of a stack that still lack a measurement and puts them through the same
 * FrameScan a scan uses. Its callback collects finished records by path under a lock, and
 * afterwards they are laid out again in the order of the paths given. The caller's `measured` is
 * written in place, so a run that was stopped still leaves what it finished.
 */
#include "viewmodels/stack/StackFramesMeasuring.h"

#include "decoders/PictureFiles.h"
#include "stores/ScanLookup.h"
#include "workflow/FrameScan.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace halvorn::app {

std::vector<std::string> StackFramesMeasuring::UnmeasuredPaths(const std::vector<FrameResult>& lights) {
    std::vector<std::string> paths;
    std::set<std::string> asked;
    for (const FrameResult& light : lights) {
        if (!light.Measured && asked.insert(light.Path).second) {
            paths.push_back(light.Path);
        }
    }
    return paths;
}

void StackFramesMeasuring::Measure(const std::vector<std::string>& paths, const Tools& tools, const Report& report,
                                   std::stop_token stop, Measured& measured) {
    std::vector<std::filesystem::path> files;
    std::set<std::string> asked;
    for (const std::string& path : paths) {
        if (asked.insert(path).second) {
            files.emplace_back(path);
        }
    }
    // Starts by counting every distinct file as left and clears what an earlier run put there;
    // with no paths it ends as zero left.
    measured = Measured{.Results = {}, .Left = static_cast<int>(files.size())};
    if (files.empty()) {
        return;
    }
    FrameScan::LookUpFrame lookUp;
    if (tools.Cache != nullptr) {
        lookUp = [cache = tools.Cache, fromPixels = tools.SolveFromPixels](const std::filesystem::path& path) {
            FrameScan::Lookup found = LookUpForScan(*cache, path, true);
            // Only a stored plate that has a WCS is good enough when a solution from the pixels is
            // wanted. Dropping the stored record makes the scan treat the frame as not yet
            // measured.
            if (fromPixels && found.Stored && !(found.Stored->Plate && found.Stored->Plate->HasWcs())) {
                found.Stored.reset(); // read again, and stored again through the same Store
            }
            return found;
        };
    }
    const FrameScan scan(std::move(lookUp), tools.Culture);
    const FrameScan::Options options{.Inputs = files,
                                     .IncludeSubfolders = false,
                                     .IncludeRaw = true,
                                     .Settings = tools.Rules,
                                     .Metrics = true,
                                     .Pictures = PictureFiles::Decoder(),
                                     .Solving = tools.Solving};
    const int total = static_cast<int>(files.size());
    std::mutex guard;
    std::map<std::string, FrameResult> finished;
    int done = 0;
    if (report) {
        report(0, total);
    }
    scan.Run(
        options,
        [&](FrameScan::Progress progress) {
            // Under the lock, so that the counts reach the report in order from the measuring's threads.
            const std::lock_guard lock(guard);
            std::string path = progress.Record.Path;
            finished.insert_or_assign(std::move(path), std::move(progress.Record));
            if (report) {
                report(++done, total);
            }
        },
        stop);
    // The map is sorted by path and the frames finish in any order, so walking the files restores
    // the caller's order.
    for (const std::filesystem::path& file : files) {
        const auto found = finished.find(file.string());
        if (found == finished.end()) {
            continue; // not reached before the stop: the frame keeps its row
        }
        // Failed frames get a record but still count as left: of 5 files with 3 measured, 1
        // unreadable and 1 not reached, Results holds 4 and Left is 2.
        measured.Left -= !found->second.Error && found->second.Measured ? 1 : 0;
        measured.Results.push_back(std::move(found->second));
    }
}

} // namespace halvorn::app
