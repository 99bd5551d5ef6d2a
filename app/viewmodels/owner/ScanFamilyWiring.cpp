/*
 * Gives a scan run its way to the rest of the window: a set of lambdas leads the run's questions
 * and results to the frame list, the rail, the notices and the owner's other panels. The lambdas
 * hold the family's pointer and look a panel up when called, so the panels they use must exist by
 * the first call and the family must outlive the runs. A second method works out the notices that
 * depend on the whole list.
 */
#include "viewmodels/owner/ScanFamily.h"

#include "viewmodels/owner/MainViewModel.h"

#include <filesystem>
#include <utility>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

} // namespace

// Status is the exception to the late look-up: its report is taken while the wiring is made, so
// m_ctx must be complete by then. The designated initializers must keep the order of ScanWiring's
// fields, so a new entry goes where its field stands there.
ScanWiring ScanFamily::MakeScanWiring() {
    // Refusal asks about the move first: with frames moving and pictures opening at once, the user
    // is told of the move. With neither going on, the text is empty.
    return ScanWiring{
        .RowPaths = [this] { return m_frames->RowPaths(); },
        .RecordOf = [this](const std::string& path) { return m_frames->RecordOf(path); },
        .Tally = [this] { return m_frames->Tally(); },
        .ResultsGeneration = [this] { return m_frames->ResultsGeneration(); },
        .HasResults = [this] { return m_frames->HasResults(); },
        .ClearResults = [this] { m_owner.ClearResults(); },
        .RemoveRows = [this](const std::set<std::string>& paths) { m_frames->RemoveRows(paths); },
        .AddRows = [this](std::vector<FrameResult> records) { m_frames->AddScannedRows(std::move(records)); },
        .GradingCopies = [this] { return m_frames->GradingCopies(); },
        .ShowVerdicts = [this](const GradingSnapshot& graded) { m_frames->ShowVerdicts(graded); },
        .RefreshVerdicts = [this] { m_frames->RefreshVerdicts(); },
        .ApplyFilter = [this] { m_frames->ApplyFilter(); },
        .Regroup =
            [this] {
                // The filter comes last, so it is applied once both rail groupings are new.
                m_railPanel->RebuildTargets();
                m_railPanel->RebuildSessions();
                m_frames->ApplyFilter();
            },
        .SelectFirst = [this] { m_frames->SelectFirstRejectedOrFirst(); },
        .SetDirty = [this](bool dirty) { m_frames->SetIsDirty(dirty); },
        .AddStored = [this](std::vector<FrameResult> records) { m_frames->InsertStoredRows(std::move(records)); },
        .StoredShown =
            [this] {
                // The flag follows the rows: with none in the list it becomes false.
                m_frames->SetHasResults(!m_frames->AllRows().empty());
                UpdateListNotices();
            },
        .Refusal =
            [this] {
                // A scan would list files that are being moved and measure them again under their old paths.
                return m_move->IsMoving()            ? QString("Wait until the frames are moved, then scan.")
                       : m_owner.Open()->IsOpening() ? QString("Busy. Scan again when the pictures are read.")
                                                     : QString();
            },
        .Rules = [this] { return m_owner.CurrentSettings(); },
        .ProfileName =
            [this] {
                // With no profile selected the name is an empty string.
                const ScreeningProfile* profile = m_owner.Screening()->SelectedProfile();
                return profile != nullptr ? QString::fromStdString(profile->Name) : QString();
            },
        .ScoringModel =
            [this] {
                // The owner may have no AI scoring panel; the run then gets no model path.
                return m_owner.AiScoring() ? m_owner.AiScoring()->ScanModel() : std::optional<std::filesystem::path>();
            },
        .Status = m_ctx.Status.Report(),
        .Count = [this](const QString& text) { m_ctx.Status.ShowCount(text); },
        .Remember = [this](const QString& folders, bool subfolders,
                           std::size_t frames) { m_owner.Start()->RememberRecent(folders, subfolders, frames); },
        .CopiesFound = [this](const std::vector<FileCopy>& copies,
                              const std::vector<fs::path>& folders) { m_notices->UpdateCopiesNotice(copies, folders); },
        .Started = [this] { m_notices->SetNextSteps(false, false); },
        .Scanned =
            [this] { m_notices->OfferNextSteps(m_frames->LightRows(), m_frames->GoodCount(), m_frames->BadCount()); },
        .StoreChanged = [this] { m_owner.Store()->RefreshCacheSummary(); }};
}

// Mixed setups are looked for in every row, gaps in the checks only among the light rows.
void ScanFamily::UpdateListNotices() {
    m_notices->UpdateMixedRigNotice(m_frames->AllRows());
    m_notices->UpdateCheckGapNotice(m_frames->LightRows());
}

} // namespace halvorn::app
