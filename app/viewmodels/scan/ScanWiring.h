#pragma once

#include "grading/RuleSettings.h"
#include "measure/FrameResult.h"
#include "viewmodels/scan/GradingSnapshot.h"
#include "workflow/FrameFiles.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace halvorn::app {

// How the frame list stands when a scan reports on it.
struct ScanTally {
    std::size_t Rows = 0;
    std::size_t Readable = 0;       // light frames that could be read
    std::size_t Unreadable = 0;
    std::size_t WithoutMetrics = 0; // readable light frames that were not measured
    int Good = 0;                   // verdict counts of the list
    int Bad = 0;
};

// What a scan run asks of the rest of the window and tells it. The owner wires each entry to the panel that holds
// it; a test wires the few it looks at. Every entry is called on the UI thread.
struct ScanWiring {
    // The frame list: its rows' paths and records, the count of its rows, and a number raised whenever it is
    // cleared (a run's late results never land in a new list).
    std::function<std::vector<std::string>()> RowPaths;
    std::function<const FrameResult*(const std::string& path)> RecordOf;
    std::function<ScanTally()> Tally;
    std::function<int()> ResultsGeneration;
    std::function<bool()> HasResults;
    std::function<void()> ClearResults;
    // Removes the rows of these files; adds one drain's frames at once, in the order they came.
    std::function<void(const std::set<std::string>& paths)> RemoveRows;
    std::function<void(std::vector<FrameResult> records)> AddRows;
    // A verdict pass: copies of the light frames to grade; the graded copies shown; every frame graded now.
    std::function<GradingSnapshot()> GradingCopies;
    std::function<void(const GradingSnapshot& graded)> ShowVerdicts;
    std::function<void()> RefreshVerdicts;
    std::function<void()> ApplyFilter;
    // The run ended: targets and sessions regrouped, the filter applied; a first frame selected when none is.
    std::function<void()> Regroup;
    std::function<void()> SelectFirst;
    // Whether the list is out of date with the folders.
    std::function<void(bool dirty)> SetDirty;
    // Frames from the scan database made rows; once they are graded, the list's results and notices follow them.
    std::function<void(std::vector<FrameResult> records)> AddStored;
    std::function<void()> StoredShown;

    // Why no scan can start now (moving, opening), or empty when one can.
    std::function<QString()> Refusal;
    // The grading rules of the current screening and its profile's name (empty without one).
    std::function<RuleSettings()> Rules;
    std::function<QString()> ProfileName;
    // The frame-scoring model a scan scores every light frame with; none: no network score.
    std::function<std::optional<std::filesystem::path>()> ScoringModel;

    // The status line: a text to keep in the crash notes, and the scan's running count, which is not kept.
    std::function<void(const QString& text, bool isError)> Status;
    std::function<void(const QString& text)> Count;
    // The scanned folders became a recent scan of that many frames.
    std::function<void(const QString& folders, bool subfolders, std::size_t frames)> Remember;
    // Notices: copies left out of the scan, the hint after a scan hidden while one runs and offered after it, the
    // scan database's content changed.
    std::function<void(const std::vector<FileCopy>& copies, const std::vector<std::filesystem::path>& folders)>
        CopiesFound;
    std::function<void()> Started;
    std::function<void()> Scanned;
    std::function<void()> StoreChanged;
};

} // namespace halvorn::app
