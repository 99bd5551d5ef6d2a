#pragma once

#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "pictures/PictureDecoder.h"
#include "workflow/FrameFiles.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {

class FrameScorer;
class PlateSolving;
struct NumberCulture;

// The scan of frame files, as the program and hvtool run it: lists the files (FrameFiles), takes every frame the
// caller's database knows from there, and reads, describes and (light frames only) measures each of the others,
// several at once (FrameAnalyzer::PlanWorkers of the first frame to read), gives light frames their frame verdict
// and hands each measured record to the database. The database itself belongs to the caller, which reaches it
// through the look-up it gives here; the scan never fails for one frame: a frame that cannot be read or measured
// becomes a record holding its error, and is not stored.
//
// Every finished frame is reported at once, with its record, while the others are still measured. A stop request
// lets the frames being measured finish (they are stored and reported) and starts no other; a camera RAW decode
// it finds running is killed, and that frame is not reported (it is read again by the next scan).
class FrameScan {
public:
    enum class Outcome {
        Measured, // read, described and, for a light frame with metrics on, measured
        Stored,   // found in the caller's database
        Failed,   // could not be read or measured: the record holds the error
    };

    // What the caller's database says of one frame file, asked before its pixels are read: the stored record, or
    // how to store the frame's record once it is measured (empty: it is not stored). With a stored record, Store
    // (when given) stores it again once it was solved anew. Store may throw a
    // std::runtime_error whose message is the finished sentence: the scan reports it once, stores nothing more and
    // goes on.
    struct Lookup {
        std::optional<FrameResult> Stored;
        std::function<void(const FrameResult&)> Store;
    };
    using LookUpFrame = std::function<Lookup(const std::filesystem::path&)>;

    struct Options {
        std::vector<std::filesystem::path> Inputs{}; // folders and files, in the order named
        bool IncludeSubfolders = false;
        bool IncludeRaw = true;  // camera RAW files count as frames
        RuleSettings Settings{}; // the frame verdict's thresholds and the kinds of problem that reject
        // Trims each record to FrameAnalyzer::StarsKept stars after storing it, so that a large night stays small.
        bool KeepBrightestStars = true;
        // Reads the pixels and measures light frames (with their frame verdict); off reads headers only, measures
        // nothing and gives no verdict, so that a folder is listed at the cost of its headers.
        bool Metrics = true;
        PictureDecoder Pictures{}; // reads ordinary pictures; without it they are read as FITS
        // Scores each measured light frame with the frame-scoring network too; none: no network score. It serves
        // every worker at once and must outlive the scan.
        const FrameScorer* Scorer = nullptr;
        // Solves each light frame against the open star database on the worker, before anyone sees its record:
        // a measured frame with its pixels at hand, a stored one from its stars (and stored again when that gave
        // it a new plate). None: nothing is solved. It serves every worker at once and must outlive the scan.
        const PlateSolving* Solving = nullptr;
    };

    // One finished frame. Reports come one at a time, from the scan's worker threads, in the order the frames
    // finish; a caller with a window queues them to its own thread.
    struct Progress {
        std::size_t Index = 0; // the frame's place in Result::Files
        std::size_t Done = 0;  // frames finished so far, this one included
        std::size_t Total = 0;
        Outcome Kind = Outcome::Failed;
        FrameResult Record{};
        // The database's message when storing this frame failed, the first failure of the scan only.
        std::optional<std::string> StoreError{};
    };
    using ReportProgress = std::function<void(Progress)>;

    struct Result {
        std::vector<std::filesystem::path> Files;    // every frame file listed, in the order reported by Index
        std::vector<std::filesystem::path> Products; // left out as products of processing
        std::vector<FileCopy> Copies;                // left out as copies of a frame that is scanned
        std::size_t Measured = 0;
        std::size_t Stored = 0;
        std::size_t Failed = 0;
        int Workers = 0;                       // frames read at once; 0 when every frame was found stored
        bool Stopped = false;                  // a stop request ended the scan before every frame was done
        std::optional<std::string> StoreError; // the first failure to store, after which nothing more was stored

        std::size_t Done() const { return Measured + Stored + Failed; }
    };

    // An empty look-up scans without a database: every frame is read. Numbers in the grading texts are written in
    // the culture given, which must outlive the scan.
    FrameScan(LookUpFrame lookUp, const NumberCulture& culture);

    // Runs the whole scan and returns when every frame is done or the stop was honoured. Listing errors (a folder
    // that cannot be read) are thrown before any frame is reported.
    Result Run(const Options& options, const ReportProgress& report, std::stop_token stop) const;

    // One frame without a database: read, described, measured when it is a light frame and given its frame
    // verdict; a failure becomes the record's error. Ordinary pictures are read with `pictures` when it is given.
    // A stop request kills a camera RAW decode at once (the record then holds that error). A light frame is also
    // scored by the network when a scorer is given, and solved (its pixels still at hand) when solving is given.
    static FrameResult MeasureFrame(const std::filesystem::path& path, const RuleSettings& settings,
                                    const NumberCulture& culture, const PictureDecoder& pictures = {},
                                    std::stop_token stop = {}, const FrameScorer* scorer = nullptr,
                                    const PlateSolving* solving = nullptr);

    // One frame's header alone, read and described (no pixel is read, nothing measured, no verdict); a failure
    // becomes the record's error.
    static FrameResult DescribeFrame(const std::filesystem::path& path);

private:
    LookUpFrame m_lookUp;
    const NumberCulture& m_culture;
};

} // namespace halvorn
