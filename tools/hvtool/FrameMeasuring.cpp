/*
 * Finds the frame files in folders, measures single frames and runs a task over many frames in
 * parallel. The listing gives a repeatable order, and the parallel loop passes indices into such a
 * list, so a caller can store results by index whatever order they finish in. Measuring turns
 * exceptions into records, so one bad file need not stop a whole run.
 */
#include "FrameMeasuring.h"

#include "common/NumberCulture.h"
#include "grading/SessionRules.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "pictures/raw/RawReader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <fmt/format.h>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace halvorn::hvtool {

namespace {

namespace fs = std::filesystem;

constexpr int ProcessorsLeftFree = 1; // as a scan leaves one for the program's window
constexpr std::array<std::string_view, 4> FrameExtensions{".fits", ".fit", ".fts", ".xisf"};

// Frame files by name, as a scan lists them: FITS and XISF frames and camera RAW files.
bool IsFrameFile(const fs::path& path) {
    std::string extension = path.extension().string();
    // Lower case makes .FITS match .fits. The character is taken as unsigned because tolower is
    // undefined for negative values. Only the last extension counts, so a.fits.part does not match
    // the list.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(FrameExtensions.begin(), FrameExtensions.end(), extension) != FrameExtensions.end() ||
           RawReader::IsRaw(path);
}

} // namespace

std::vector<fs::path> ListFrames(const std::vector<fs::path>& folders) {
    std::vector<fs::path> frames;
    std::set<fs::path> seen;
    for (const auto& folder : folders) {
        std::error_code error;
        // The form with an error code does not throw, so a missing path gets the same message as a
        // plain file.
        if (!fs::is_directory(folder, error)) {
            throw std::runtime_error(fmt::format("{} is not a folder", folder.string()));
        }
        // Making the path absolute and resolving dots as text lets the duplicate check see that
        // x/../y and y are one folder. Symbolic links are not followed for this.
        const fs::path full = fs::absolute(folder).lexically_normal();
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(full)) {
            if (entry.is_regular_file(error) && IsFrameFile(entry.path())) {
                found.push_back(entry.path());
            }
        }
        // Directory iteration has no defined order, so sorting is what makes the list repeatable.
        // It compares text: frame10 comes before frame2.
        std::sort(found.begin(), found.end());
        for (auto& path : found) {
            // The set stores its own copy of the path, so moving the original afterwards is fine.
            if (seen.insert(path).second) {
                frames.push_back(std::move(path));
            }
        }
    }
    return frames;
}

FrameResult MeasureFile(const std::filesystem::path& path, const RuleSettings& settings) {
    try {
        FitsImage image = FitsReader::Read(path, true);
        FrameResult record = FrameAnalyzer::Describe(image, path);
        // The description alone decides whether the costlier analysis runs. For a light frame its
        // record is replaced by the analysed one, which the verdict then needs; other frames keep
        // the description and get no verdict.
        if (record.IsLightFrame()) {
            record = FrameAnalyzer::Analyze(image, path);
            // The command line has no user culture: numbers in the grading texts are written invariantly.
            SessionRules::ApplyFrameVerdict(record, settings, NumberCulture::Invariant());
        }
        image.Release();
        return record;
    } catch (const std::exception& error) {
        FrameResult failed;
        failed.Path = path.string();
        failed.Error = error.what();
        return failed;
    }
}

void ForEachFrame(std::span<const std::filesystem::path> files, const std::function<void(std::size_t)>& body) {
    // The worker plan below looks at the first file, so an empty list has to leave here.
    if (files.empty()) {
        return;
    }
    // Two arenas keep two limits apart: this one caps how many frames are in work, the next has
    // the default size for the loops inside a frame.
    tbb::task_arena arena(FrameAnalyzer::PlanWorkers(files.front(), ProcessorsLeftFree));
    tbb::task_arena measureArena;
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, files.size(), 1),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              // A range may cover more than one index despite the grain size of 1,
                              // so it is walked in full. An exception from the body cancels the
                              // remaining work and reaches the caller.
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  // The arena bounds the frames held at once; each frame's own loops
                                  // run on every processor, as they would for a single frame.
                                  measureArena.execute([&] { body(i); });
                              }
                          });
    });
}

} // namespace halvorn::hvtool
