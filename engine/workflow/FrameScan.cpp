#include "workflow/FrameScan.h"

#include "grading/SessionRules.h"
#include "measure/FrameAnalyzer.h"
#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "workflow/FrameFiles.h"
#include "workflow/PlateSolving.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <utility>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

constexpr int ProcessorsLeftFree = 1; // as a scan leaves one for the program's window

// What the frames of one run share: the counts, the first failure to store, and the reports, made one at a time.
class ScanState {
public:
    ScanState(FrameScan::Result& result, const FrameScan::ReportProgress& report, bool keepBrightestStars)
        : m_result(result), m_report(report), m_keepBrightestStars(keepBrightestStars),
          m_starsKept(FrameAnalyzer::StarsKept(static_cast<int>(result.Files.size()))) {}

    // Hands the record to the database unless an earlier store failed; the first failure is kept for the report.
    void Store(const FrameScan::Lookup& lookup, const FrameResult& record, std::optional<std::string>& failure) {
        if (!lookup.Store || m_storeFailed.load()) {
            return;
        }
        try {
            lookup.Store(record);
        } catch (const std::runtime_error& error) {
            if (!m_storeFailed.exchange(true)) {
                failure = error.what();
            }
        }
    }

    void Finish(std::size_t index, FrameScan::Outcome kind, FrameResult record,
                std::optional<std::string> storeError = std::nullopt) {
        if (m_keepBrightestStars) {
            record.KeepBrightestStars(m_starsKept);
        }
        const std::scoped_lock lock(m_mutex);
        (kind == FrameScan::Outcome::Measured ? m_result.Measured
         : kind == FrameScan::Outcome::Stored ? m_result.Stored
                                              : m_result.Failed)++;
        if (storeError) {
            m_result.StoreError = storeError;
        }
        if (m_report) {
            m_report({.Index = index,
                      .Done = m_result.Done(),
                      .Total = m_result.Files.size(),
                      .Kind = kind,
                      .Record = std::move(record),
                      .StoreError = std::move(storeError)});
        }
    }

private:
    FrameScan::Result& m_result;
    const FrameScan::ReportProgress& m_report;
    const bool m_keepBrightestStars;
    const int m_starsKept;
    std::atomic<bool> m_storeFailed{false};
    std::mutex m_mutex;
};

// Calls body(i) for i in [0, count) on every processor, starting none once a stop is requested.
template <typename Body> void ForEachUntilStopped(std::size_t count, const std::stop_token& stop, const Body& body) {
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, 1), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end() && !stop.stop_requested(); ++i) {
            body(i);
        }
    });
}

} // namespace

FrameScan::FrameScan(LookUpFrame lookUp, const NumberCulture& culture)
    : m_lookUp(std::move(lookUp)), m_culture(culture) {}

FrameResult FrameScan::MeasureFrame(const fs::path& path, const RuleSettings& settings, const NumberCulture& culture,
                                    const PictureDecoder& pictures, std::stop_token stop, const FrameScorer* scorer,
                                    const PlateSolving* solving) {
    try {
        FitsImage image = FitsReader::Read(path, {.Pooled = true, .Pictures = pictures, .Stop = std::move(stop)});
        FrameResult record = FrameAnalyzer::Describe(image, path);
        if (record.IsLightFrame()) {
            record = FrameAnalyzer::Analyze(image, std::move(record), scorer);
            SessionRules::ApplyFrameVerdict(record, settings, culture);
            if (solving != nullptr) {
                solving->Solve(record, &image);
            }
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

FrameResult FrameScan::DescribeFrame(const fs::path& path) {
    try {
        return FrameAnalyzer::Describe(FitsReader::ReadHeaderOnly(path), path);
    } catch (const std::exception& error) {
        FrameResult failed;
        failed.Path = path.string();
        failed.Error = error.what();
        return failed;
    }
}

FrameScan::Result FrameScan::Run(const Options& options, const ReportProgress& report, std::stop_token stop) const {
    Result result;
    ScanFiles listed = FrameFiles(options.IncludeRaw).ForScan(options.Inputs, options.IncludeSubfolders, stop);
    result.Files = std::move(listed.Frames);
    result.Products = std::move(listed.Products);
    result.Copies = std::move(listed.Copies);
    const std::vector<fs::path>& files = result.Files;
    ScanState state(result, report, options.KeepBrightestStars);

    // Every frame is looked up before any is read, so that the reading is planned (which peeks at a frame file)
    // only when a frame must be read: a scan that finds every frame stored opens none of them.
    std::vector<Lookup> lookups(files.size());
    std::vector<char> toRead(files.size(), m_lookUp ? 0 : 1);
    if (m_lookUp) {
        ForEachUntilStopped(files.size(), stop, [&](std::size_t i) {
            lookups[i] = m_lookUp(files[i]);
            if (!lookups[i].Stored) {
                toRead[i] = 1;
                return;
            }
            FrameResult record = std::move(*lookups[i].Stored);
            // A stored header alone has nothing to judge.
            if (record.IsLightFrame() && record.Measured) {
                SessionRules::ApplyFrameVerdict(record, options.Settings, m_culture);
            }
            std::optional<std::string> storeError;
            if (options.Solving != nullptr) {
                // A frame stored before this database was installed (or with another one) is solved from its
                // stars now, and stored again so that the next scan finds its plate.
                const std::optional<std::string> before = record.PlateVersion;
                options.Solving->Solve(record, nullptr);
                if (record.PlateVersion != before) {
                    state.Store(lookups[i], record, storeError);
                }
            }
            state.Finish(i, Outcome::Stored, std::move(record), std::move(storeError));
        });
    }
    std::vector<std::size_t> reading;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (toRead[i] != 0) {
            reading.push_back(i);
        }
    }
    if (!reading.empty() && !stop.stop_requested()) {
        result.Workers = FrameAnalyzer::PlanWorkers(files[reading.front()], ProcessorsLeftFree);
        tbb::task_arena arena(result.Workers);
        tbb::task_arena measureArena;
        arena.execute([&] {
            ForEachUntilStopped(reading.size(), stop, [&](std::size_t k) {
                const std::size_t i = reading[k];
                // The arena bounds the frames held at once; each frame's own loops run on every processor, as
                // they would for a single frame.
                FrameResult record = measureArena.execute([&] {
                    return options.Metrics
                               ? MeasureFrame(files[i], options.Settings, m_culture, options.Pictures, stop,
                                              options.Scorer, options.Solving)
                               : DescribeFrame(files[i]);
                });
                if (record.Error && stop.stop_requested()) {
                    return; // maybe cut short by the stop (a killed RAW decode): no failure of the frame's own
                }
                if (record.Error) {
                    state.Finish(i, Outcome::Failed, std::move(record));
                    return;
                }
                std::optional<std::string> storeError;
                state.Store(lookups[i], record, storeError);
                state.Finish(i, Outcome::Measured, std::move(record), std::move(storeError));
            });
        });
    }
    result.Stopped = result.Done() < files.size();
    return result;
}

} // namespace halvorn
