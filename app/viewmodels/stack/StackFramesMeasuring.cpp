#include "viewmodels/stack/StackFramesMeasuring.h"

#include "decoders/PictureFiles.h"
#include "stores/ScanLookup.h"
#include "workflow/FrameScan.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace halvorn::app {

int StackFramesMeasuring::MeasureUnmeasured(std::vector<FrameResult>& lights, const Tools& tools,
                                            const Report& report, std::stop_token stop) {
    std::vector<std::filesystem::path> paths;
    std::set<std::string> asked;
    for (const FrameResult& light : lights) {
        if (!light.Measured && asked.insert(light.Path).second) {
            paths.emplace_back(light.Path);
        }
    }
    if (paths.empty()) {
        return 0;
    }
    FrameScan::LookUpFrame lookUp;
    if (tools.Cache != nullptr) {
        lookUp = [cache = tools.Cache](const std::filesystem::path& path) { return LookUpForScan(*cache, path, true); };
    }
    const FrameScan scan(std::move(lookUp), tools.Culture);
    const FrameScan::Options options{.Inputs = paths,
                                     .IncludeSubfolders = false,
                                     .IncludeRaw = true,
                                     .Settings = tools.Rules,
                                     .Metrics = true,
                                     .Pictures = PictureFiles::Decoder()};
    const int total = static_cast<int>(paths.size());
    std::mutex guard;
    std::map<std::string, FrameResult> measured;
    int done = 0;
    if (report) {
        report(0, total);
    }
    scan.Run(
        options,
        [&](FrameScan::Progress progress) {
            // Under the lock, so that the counts reach the report in order from the measuring's threads.
            const std::lock_guard lock(guard);
            if (!progress.Record.Error && progress.Record.Measured) {
                measured.insert_or_assign(progress.Record.Path, std::move(progress.Record));
            }
            if (report) {
                report(++done, total);
            }
        },
        stop);
    int left = 0;
    for (FrameResult& light : lights) {
        if (light.Measured) {
            continue;
        }
        const auto found = measured.find(light.Path);
        if (found == measured.end()) {
            ++left; // unreadable, unmeasurable, or not reached before the stop: the frame keeps its header facts
            continue;
        }
        light = found->second;
    }
    return left;
}

} // namespace halvorn::app
