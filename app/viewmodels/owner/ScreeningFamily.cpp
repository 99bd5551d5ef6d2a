/*
 * Builds what a scan is judged and stored with, and ties it to the list and the scan runs. A
 * changed screening leads to a new grading, the store panel clears or fills the list through
 * callbacks, and questions to the user go through the prompts panel. The callbacks ask the owner
 * for its panels when they run, not while the family is built.
 */
#include "viewmodels/owner/ScreeningFamily.h"

#include "stores/ScanCache.h"
#include "viewmodels/owner/MainViewModel.h"

namespace halvorn::app {

// Nothing is built here: the accessors return null until Build has run.
ScreeningFamily::ScreeningFamily(const PanelContext& context) : m_ctx(context), m_owner(context.Owner) {}

void ScreeningFamily::Build() {
    // The prompts come first, since the screening and the store panel send their confirmations to
    // them.
    m_prompts = std::make_unique<PromptsPanel>(m_ctx.Settings, m_ctx.Night, m_ctx.Status.Report(), &m_owner);
    m_folderPicker = std::make_unique<FolderPickerViewModel>(
        m_ctx.Settings, m_ctx.Runner, m_ctx.Files,
        [this](const QStringList& folders) { m_owner.Scan()->ApplyPickedFolders(folders); }, &m_owner);

    m_prompts->StartCrashReports();
    m_screening = std::make_unique<ScreeningPanel>(
        m_ctx.Settings, m_ctx.Status.Report(),
        [this](const QString& title, const QString& message, std::function<void()> action) {
            m_prompts->RequestConfirm(title, message, std::move(action));
        },
        &m_owner);
    // A new grading follows every change of the screening; a moved threshold also redraws the frame's marks.
    QObject::connect(m_screening.get(), &ScreeningPanel::RegradeAsked, &m_owner, [this](bool thresholdMoved) {
        // With thresholdMoved false the verdicts are graded anew and the picture stays as it is
        // drawn.
        m_owner.ScanRuns().Rejudge();
        if (thresholdMoved) {
            m_owner.Preview()->SchedulePreviewRefresh();
        }
    });
    m_store = std::make_unique<StorePanel>(
        m_ctx.Settings, m_ctx.Cache,
        StorePanel::Needs{
            .Runner = m_ctx.Runner,
            .Status = m_ctx.Status.Report(),
            .Confirm =
                [this](const QString& title, const QString& message, std::function<void()> action,
                       const QString& button) { m_prompts->RequestConfirm(title, message, std::move(action), button); },
            .State = m_ctx.State,
            .ClearList =
                [this] {
                    // The generation is read after the clearing, so the caller gets the number of
                    // the emptied list and can compare it with ListGeneration later.
                    m_owner.Frames()->SetViewerMode(false);
                    m_owner.ClearResults();
                    return m_owner.Frames()->ResultsGeneration();
                },
            .ListGeneration = [this] { return m_owner.Frames()->ResultsGeneration(); },
            .ShowStored =
                [this](std::vector<FrameResult> records, std::function<void(std::size_t)> shown) {
                    m_owner.ScanRuns().ShowStored(std::move(records), std::move(shown));
                },
            .ReloadHistory = [this](std::function<void()> then) { m_owner.ScanRuns().LoadRigHistory(std::move(then)); },
            .Regrade = [this] { m_owner.Frames()->RefreshVerdicts(); },
            .Solving = m_ctx.Solving},
        &m_owner);
}

// Members go in reverse order of declaration, so the prompts outlast the two panels whose
// callbacks use m_prompts.
ScreeningFamily::~ScreeningFamily() = default;

} // namespace halvorn::app
