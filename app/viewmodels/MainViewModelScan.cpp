/*
 * Connects the scan to the view model and carries out what the scan asks of the rows.
 * MakeScanWiring bundles callbacks that the scan uses to read rows and rules, add or remove rows,
 * regroup them and report progress. Records come in through AddScannedRows, rows leave through
 * RemoveRows, and both end by recounting the verdicts. TallyRows sums up the current rows for the
 * scan's report.
 */
#include "viewmodels/MainViewModel.h"

#include "viewmodels/PropertyRule.h"
#include "viewmodels/scan/ScanReport.h"

#include <QVariantMap>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using ScanReport::Plural;

constexpr const char* BadVerdict = "bad";

} // namespace

ScanWiring MainViewModel::MakeScanWiring() {
    // The callbacks hold a plain pointer to the view model, so it must outlive whoever keeps the
    // wiring. They look up its panels when called, whereas Status is fetched right here, so the
    // status bar must exist before this runs.
    return ScanWiring{
        .RowPaths =
            [this] {
                std::vector<std::string> paths;
                paths.reserve(m_frames->AllRows().size());
                for (const FrameRow* row : m_frames->AllRows()) {
                    paths.push_back(row->Result().Path);
                }
                return paths;
            },
        .RecordOf = [this](const std::string& path) -> const FrameResult* {
            // Points into the row's own record, so the result is good only until that row is
            // removed; nullptr stands for an unknown path.
            const FrameRow* row = m_frames->RowOf(QString::fromStdString(path));
            return row != nullptr ? &row->Result() : nullptr;
        },
        .Tally = [this] { return TallyRows(); },
        .ResultsGeneration = [this] { return m_resultsGeneration; },
        .HasResults = [this] { return m_hasResults; },
        .ClearResults = [this] { ClearResults(); },
        .RemoveRows = [this](const std::set<std::string>& paths) { RemoveRows(paths); },
        .AddRows = [this](std::vector<FrameResult> records) { AddScannedRows(std::move(records)); },
        .GradingCopies = [this] { return m_frames->GradingCopies(); },
        .ShowVerdicts = [this](const GradingSnapshot& graded) { m_frames->ShowVerdicts(graded); },
        .RefreshVerdicts = [this] { m_frames->RefreshVerdicts(); },
        .ApplyFilter = [this] { m_frames->ApplyFilter(); },
        .Regroup =
            [this] {
                // Targets, then sessions, then the filter: the list is filtered last so that it is
                // built on the new grouping.
                m_railPanel->RebuildTargets();
                m_railPanel->RebuildSessions();
                m_frames->ApplyFilter();
            },
        .SelectFirst =
            [this] {
                // A row that is already selected, by the user or during the scan, is left alone.
                if (m_frames->SelectedRow() == nullptr) {
                    SelectFirstRejectedOrFirst();
                }
            },
        .SetDirty = [this](bool dirty) { SetIsDirty(dirty); },
        .Refusal =
            [this] {
                // A scan would list files that are being moved and measure them again under their old paths.
                return m_move->IsMoving()    ? QString("Wait until the frames are moved, then scan.")
                       : m_open->IsOpening() ? QString("Busy. Scan again when the pictures are read.")
                                             : QString();
            },
        .Rules = [this] { return CurrentSettings(); },
        .ProfileName =
            [this] {
                // An empty name stands for having no profile selected.
                const ScreeningProfile* profile = m_screening->SelectedProfile();
                return profile != nullptr ? QString::fromStdString(profile->Name) : QString();
            },
        .ScoringModel =
            [this] { return m_aiScoring ? m_aiScoring->ScanModel() : std::optional<std::filesystem::path>(); },
        .Status = m_statusBar->Report(),
        .Count = [this](const QString& text) { m_statusBar->ShowCount(text); },
        .Remember = [this](const QString& folders, bool subfolders,
                           std::size_t frames) { m_start->RememberRecent(folders, subfolders, frames); },
        .CopiesFound = [this](const std::vector<FileCopy>& copies,
                              const std::vector<fs::path>& folders) { m_notices->UpdateCopiesNotice(copies, folders); },
        .Started = [this] { m_notices->SetNextSteps(false, false); },
        .Scanned =
            [this] { m_notices->OfferNextSteps(m_frames->LightRows(), m_frames->GoodCount(), m_frames->BadCount()); },
        .StoreChanged = [this] { m_store->RefreshCacheSummary(); }};
}

// Adds a batch of records and brings the captions, counts and summary up to date, without a full
// filter pass. The summary compares shown rows with all rows: 12 of 12 gives "12 frames", 5 of 12
// gives "5 of 12 shown".
void MainViewModel::AddScannedRows(std::vector<FrameResult> records) {
    m_frames->InsertRows(std::move(records));
    m_frames->UpdateListCommon();
    RecountVerdicts();
    SetHasResults(true);
    const std::size_t shown = static_cast<std::size_t>(m_frames->ShownRows().Count());
    m_frames->SetResultSummary(shown == m_frames->AllRows().size()
                                   ? QString::number(shown) + Plural(shown, " frame", " frames")
                                   : QString("%1 of %2 shown").arg(shown).arg(m_frames->AllRows().size()));
}

// The counts overlap and need not add up to Rows. Take 10 rows with 7 readable lights, 2 other
// readable frames and 1 error: Readable is 7, Unreadable 1, and the 2 others appear only in Rows.
// WithoutMetrics is a part of Readable.
ScanTally MainViewModel::TallyRows() const {
    ScanTally tally{.Rows = m_frames->AllRows().size(), .Good = m_frames->GoodCount(), .Bad = m_frames->BadCount()};
    for (const FrameRow* row : m_frames->AllRows()) {
        const auto& result = row->Result();
        const bool light = result.IsLightFrame();
        tally.Readable += light && !result.Error ? 1 : 0;
        tally.Unreadable += result.Error ? 1 : 0;
        tally.WithoutMetrics += light && !result.Error && !result.Measured ? 1 : 0;
    }
    return tally;
}

// Detaching hands the rows over to this method, which deletes them. If none was detached, the
// sessions and counts are left as they are.
void MainViewModel::RemoveRows(const std::set<std::string>& paths) {
    const std::vector<FrameRow*> removed = m_frames->DetachRows(paths);
    if (removed.empty()) {
        return;
    }
    // Regrouped before the rows go: no session keeps a removed row.
    m_railPanel->RebuildSessions();
    for (FrameRow* row : removed) {
        // Must precede the deletion, as the path is read from the row itself.
        m_preview->ForgetPlayback(row->Result().Path);
        delete row;
    }
    RecountVerdicts();
}

// Picks the first rejected frame in display order. A frame with an error does not count as
// rejected here, whatever its verdict; if none qualifies the first shown row is taken, and an
// empty list clears the selection.
void MainViewModel::SelectFirstRejectedOrFirst() {
    const auto& shown = m_frames->ShownRows().Items();
    const auto rejected = std::find_if(shown.begin(), shown.end(), [](const FrameRow* row) {
        return row->Result().Verdict == BadVerdict && !row->Result().Error;
    });
    m_frames->SetSelectedRow(rejected != shown.end() ? *rejected : shown.empty() ? nullptr : shown.front());
}

} // namespace halvorn::app
