#pragma once

#include "workflow/FrameFiles.h"

#include <QString>

#include <cstddef>

namespace halvorn::app {

// The status line's sentences about a scan and a re-grade.
namespace ScanReport {

// What a run counted by its end.
struct Ended {
    std::size_t Total = 0;     // frames the run measured or read
    std::size_t Added = 0;     // rows it made
    std::size_t BaseCount = 0; // rows the list held before it
    std::size_t Rows = 0;      // rows the list holds now
    std::size_t Processed = 0;
    std::size_t Stored = 0; // of those, from earlier scans
    std::size_t Lights = 0; // light frames that could be read
    std::size_t Unreadable = 0;
    std::size_t WithoutMetrics = 0;
    std::size_t SkippedCalibration = 0;
    std::size_t SkippedProducts = 0;
    std::size_t Removed = 0;   // rows whose files vanished
    std::size_t Forgotten = 0; // stored frames whose files are gone
    bool Metrics = false;
};

// The notes a listing adds to the status line: processed files skipped, copies left out.
QString ListingNotes(const ScanFiles& found);
// Nothing to measure: "Already scanned - all 12 frames are in the results. Clear to scan afresh."
QString AlreadyScanned(std::size_t removed, std::size_t known);
QString Cancelled(const Ended& run);
QString Finished(const Ended& run);
// "Screening applied in 0.4s: 30 good (+2), 10 rejected (−2)."
QString Regraded(double seconds, int goodBefore, int good, int badBefore, int bad);
// "12 of 40", grouped as the locale groups.
QString Grouped(std::size_t value);
QString Plural(std::size_t count, const char* one, const char* many);

} // namespace ScanReport

} // namespace halvorn::app
