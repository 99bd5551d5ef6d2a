#include "FrameMeasuring.h"

#include "common/NumberCulture.h"
#include "measure/FrameAnalyzer.h"
#include "measure/SessionRules.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"

#include <exception>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace halvorn::hvtool {

namespace {

constexpr int ProcessorsLeftFree = 1; // as a scan leaves one for the program's window

} // namespace

FrameResult MeasureFile(const std::filesystem::path& path, const RuleSettings& settings) {
    try {
        FitsImage image = FitsReader::Read(path, true);
        FrameResult record = FrameAnalyzer::Describe(image, path);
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
    if (files.empty()) {
        return;
    }
    tbb::task_arena arena(FrameAnalyzer::PlanWorkers(files.front(), ProcessorsLeftFree));
    tbb::task_arena measureArena;
    arena.execute([&] {
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, files.size(), 1),
                          [&](const tbb::blocked_range<std::size_t>& range) {
                              for (std::size_t i = range.begin(); i != range.end(); ++i) {
                                  // The arena bounds the frames held at once; each frame's own loops
                                  // run on every processor, as they would for a single frame.
                                  measureArena.execute([&] { body(i); });
                              }
                          });
    });
}

} // namespace halvorn::hvtool
