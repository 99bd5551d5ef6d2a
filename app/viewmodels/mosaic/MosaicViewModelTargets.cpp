// The mosaic window's target picker: the offered targets, the search and ticks, and adding the ticked ones.
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QVariantMap>

#include <algorithm>

#include "mosaic/MosaicPlanning.h"

#include <filesystem>
#include <numbers>
#include <utility>

#include <fmt/format.h>

namespace halvorn::app {

namespace {

namespace fs = std::filesystem;

constexpr auto PlacingTitle = "Placing selected targets on the sky map";

QString Text(const std::string& text) {
    return QString::fromStdString(text);
}

// The panel a target stands as before it is stacked: its preview plate and size, named by its stored stack or
// sample frame (else its id).
std::shared_ptr<MosaicPanel> PlaceholderOf(const MosaicSourceChoice& choice, const std::optional<std::string>& path) {
    auto panel = std::make_shared<MosaicPanel>();
    // With neither a stack nor a sample frame this is the target's id, so Path names the panel
    // here and does not promise a file that can be opened.
    panel->Path = path ? *path : choice.SampleFramePath.value_or(choice.Id);
    panel->SourcePath = panel->Path;
    panel->Label = choice.Title;
    panel->Width = choice.PreviewWidth;
    panel->Height = choice.PreviewHeight;
    // A preview with 0 channels still counts as one plane, while 3 stays 3.
    panel->PlaneCount = std::max(choice.PreviewChannels, 1);
    panel->Plate = choice.PreviewPlate;
    panel->PlateSource = PanelPlateSource::Header;
    return panel;
}

} // namespace

// The ticked targets of one add, their stack files as they come, and where the pass stands.
struct MosaicViewModel::TargetPass {
    // Held by the pass itself, so ticks changed while it runs do not shift the list that Next
    // points into.
    std::vector<MosaicSourceChoice> Choices;
    std::vector<PanelToLoad> Files;
    // Index in Choices of the target to settle next. It rises by one with each entry added to
    // Files, so the two stay in step, and reaching Choices.size() ends the pass.
    std::size_t Next = 0;
};

void MosaicViewModel::SetTargetPickerOpen(bool open) {
    // An unchanged value emits nothing, which keeps a bound control that writes its value back
    // from looping.
    if (open == m_targetPickerOpen)
        return;
    m_targetPickerOpen = open;
    emit TargetsChanged();
}

void MosaicViewModel::SetTargetSearchText(const QString& text) {
    if (text.toStdString() == m_picker.Search())
        return;
    m_picker.SetSearch(text.toStdString());
    emit TargetsChanged();
}

QVariantList MosaicViewModel::TargetRows() const {
    QVariantList rows;
    // Filtered() yields indexes into Rows(), not rows, so both must be read from the same picker
    // state.
    for (const std::size_t index : m_picker.Filtered()) {
        const MosaicTargetPicker::Row& row = m_picker.Rows()[index];
        rows.push_back(QVariantMap{{QStringLiteral("Id"), QString::fromStdString(row.Choice.Id)},
                                   {QStringLiteral("Title"), QString::fromStdString(row.Choice.Title)},
                                   {QStringLiteral("Subtitle"), QString::fromStdString(row.Choice.Subtitle)},
                                   {QStringLiteral("Badge"), QString::fromStdString(row.Badge())},
                                   {QStringLiteral("AlreadyAdded"), row.AlreadyAdded},
                                   {QStringLiteral("IsSelected"), row.IsSelected}});
    }
    return rows;
}

void MosaicViewModel::SetTargetSelected(const QString& id, bool selected) {
    // A false return skips both the signal and the layout planning, so a call that changes nothing
    // costs little.
    if (m_picker.SetSelected(id.toStdString(), selected)) {
        emit TargetsChanged();
        PreviewSelectedTargetsFootprint();
    }
}

void MosaicViewModel::SelectAllVisibleTargets() {
    if (m_picker.SelectAllVisible()) {
        emit TargetsChanged();
        PreviewSelectedTargetsFootprint();
    }
}

// Finds, for each role, the smallest good-frame count among the panels, so that no panel outweighs
// the others. With {L:40, R:10} and {L:25, R:1} the result is {L:25}: R has just one count above
// 1, so it stays uncapped. A role missing from the result has no cap.
std::map<char, int> MosaicViewModel::CapsOf(const std::vector<std::map<char, int>>& goodFramesByRole) {
    std::map<char, int> caps;
    // One panel has nothing to be equalized against.
    if (goodFramesByRole.size() < 2)
        return caps;
    std::map<char, std::vector<int>> counts;
    for (const std::map<char, int>& goods : goodFramesByRole) {
        for (const auto& [role, good] : goods) {
            // Counts of 0 or 1 are left out; otherwise one nearly empty panel would pull the cap
            // for that role down to its own level.
            if (good > 1)
                counts[role].push_back(good);
        }
    }
    for (const auto& [role, good] : counts) {
        if (good.size() >= 2)
            caps[role] = std::ranges::min(good);
    }
    return caps;
}

// An empty map means no caps, either because equalizing is off or because fewer than two panels
// have counts to compare.
std::map<char, int> MosaicViewModel::FrameCaps() const {
    if (!m_stitch->Options().EqualizePanelFrameCounts)
        return {};
    std::vector<std::map<char, int>> goods;
    for (const MosaicPanelItem& row : m_panels) {
        // A panel still waiting for its stack carries its own choice, which takes precedence.
        // Others are looked up in the picker by source id, and a panel found in neither place has
        // no say in the caps.
        const MosaicSourceChoice* choice = row.PendingSource ? &*row.PendingSource : nullptr;
        if (choice == nullptr && row.SourceId) {
            const auto& rows = m_picker.Rows();
            const auto found = std::ranges::find_if(rows, [&](const auto& r) { return r.Choice.Id == *row.SourceId; });
            choice = found != rows.end() ? &found->Choice : nullptr;
        }
        if (choice != nullptr && !choice->GoodFramesByRole.empty())
            goods.push_back(choice->GoodFramesByRole);
    }
    return CapsOf(goods);
}

void MosaicViewModel::PreviewSelectedTargetsFootprint() {
    // A footprint is drawn only while nothing runs and no result exists, so ticking targets does
    // not replace a finished mosaic or disturb a job.
    if (m_busy || m_result || IsWorkflowReviewMode())
        return;
    const std::vector<MosaicSourceChoice> selected = m_picker.SelectedChoices();
    // Starts from the panels already on the mosaic, so the plan shows the canvas as it would be
    // with the ticked targets added.
    std::vector<std::shared_ptr<MosaicPanel>> panels = PanelList();
    if (selected.empty() && panels.empty()) {
        m_layout.reset();
        m_layoutSummary = Text(NoPanelsSummary);
        emit LayoutChanged();
        return;
    }
    for (const MosaicSourceChoice& choice : selected) {
        if (choice.HasUsablePreview())
            panels.push_back(PlaceholderOf(choice, choice.ExistingPath));
    }
    // Reached when targets are ticked but none has a usable preview and no panel exists: the
    // canvas is left alone, not cleared.
    if (panels.empty())
        return;
    std::shared_ptr<MosaicLayout> layout;
    try {
        // Planned into a local first, so a throw leaves m_layout and its summary as a matching
        // pair.
        layout = std::make_shared<MosaicLayout>(MosaicStitcher::PlanLayout(panels, BuildOptions()));
    } catch (const std::exception&) {
        return; // the canvas stays as it was
    }
    m_layout = std::move(layout);
    // About 206265 arcseconds per radian. Scale is in radians per pixel, so 0.00001 shows as
    // 2.06″/px.
    constexpr double ArcsecPerRadian = 180.0 / std::numbers::pi * 3600;
    const NumberCulture& culture = m_services.Culture;
    const std::size_t count = panels.size();
    m_layoutSummary =
        Text(fmt::format("{} panel{} on sky · Canvas {}×{} px · FOV ", count, count == 1 ? "" : "s", m_layout->Width,
                         m_layout->Height) +
             culture.Format(m_layout->FovWidthDeg(), "0.00") + "°×" + culture.Format(m_layout->FovHeightDeg(), "0.00") +
             "° (" + culture.Format(m_layout->Scale * ArcsecPerRadian, "0.00") + "″/px)");
    SetViewingLayout(true);
    emit LayoutChanged();
}

void MosaicViewModel::RefreshTargetChoices() {
    if (IsWorkflowReviewMode())
        return;
    std::vector<std::string> paths;
    std::vector<std::string> ids;
    for (const MosaicPanelItem& row : m_panels) {
        // Each panel gives a path, but only those with a source id give an id, so the two lists
        // can differ in length and must not be paired by index.
        paths.push_back(row.Panel->Path);
        if (row.SourceId)
            ids.push_back(*row.SourceId);
    }
    m_picker.Refresh(m_setup.SourceChoices ? m_setup.SourceChoices() : std::vector<MosaicSourceChoice>{}, paths, ids);
    emit TargetsChanged();
    emit AbilitiesChanged();
}

void MosaicViewModel::AddSelectedTargets() {
    if (m_busy || IsWorkflowReviewMode())
        return;
    auto pass = std::make_shared<TargetPass>();
    pass->Choices = m_picker.SelectedChoices();
    // Checked before BeginResolverPass, which sets the busy state that only the end of a pass
    // would clear.
    if (pass->Choices.empty())
        return;
    BeginResolverPass(PlacingTitle);
    ResolveNextTarget(std::move(pass));
}

// Must run before AskResolver, which takes its token from the stop source created here.
// EndTargetPass undoes the busy state and drops that source.
void MosaicViewModel::BeginResolverPass(const std::string& title) {
    SetBusy(true);
    SetProgress(0, false);
    SetStatus(title + "…", false);
    m_jobStop.emplace();
}

void MosaicViewModel::AskResolver(const MosaicSourceChoice& choice, const std::string& title, std::map<char, int> caps,
                                  std::function<void(std::string path)> then) {
    // The resolver may answer after this view model is gone. Both callbacks hold only a weak
    // reference and test it before touching any member.
    const std::weak_ptr<bool> alive = m_alive;
    MosaicSourceChoice::Resolve ask{.Report =
                                        [this, alive](const QString& text) {
                                            // Progress text that arrives when nothing is running,
                                            // or that is blank, is dropped so it cannot overwrite
                                            // the final status.
                                            if (!alive.expired() && m_busy && !text.trimmed().isEmpty())
                                                SetStatus(text.toStdString(), false);
                                        },
                                    .Token = m_jobStop->get_token(),
                                    .Caps = std::move(caps)};
    choice.ResolvePath(std::move(ask), [this, alive, title, then = std::move(then)](Outcome<std::string> outcome) {
        if (alive.expired())
            return;
        // Tested before the value, so a stop requested just as the resolver succeeds still cancels
        // the pass.
        if (outcome.IsCancelled() || (m_jobStop && m_jobStop->stop_requested())) {
            EndTargetPass("Cancelled.", false);
        } else if (!outcome.HasValue()) {
            EndTargetPass(title + " failed: " + outcome.Error(), true);
        } else {
            then(outcome.Value());
        }
    });
}

// Settles one target and calls itself for the next. Sources are tried from best to cheapest: a
// ready stack on disk, the preview plate, the sample frame, and last the resolver, which is the
// only step that waits for a callback.
void MosaicViewModel::ResolveNextTarget(std::shared_ptr<TargetPass> pass) {
    if (m_jobStop && m_jobStop->stop_requested()) {
        EndTargetPass("Cancelled.", false);
        return;
    }
    const std::size_t count = pass->Choices.size();
    if (pass->Next == count) {
        // Every file is known: one load job reads them all and plans the canvas.
        EndTargetPass("", false);
        RunLoadJob(PlacingTitle, std::move(pass->Files), true);
        return;
    }
    const MosaicSourceChoice& choice = pass->Choices[pass->Next];
    // Next counts from 0, so the first of three targets reads " (1 of 3)…".
    const std::string place = fmt::format(" ({} of {})…", pass->Next + 1, count);
    PanelToLoad file{.Title = choice.Title, .SourceId = choice.Id, .TargetName = choice.TargetName};
    std::error_code error;
    // Captures by reference and moves both file and pass away. The fields of file must be set
    // before the call, and the caller must return right after it, since choice points into the
    // pass.
    const auto next = [&] {
        pass->Files.push_back(std::move(file));
        ++pass->Next;
        ResolveNextTarget(std::move(pass));
    };
    // With an error code, exists() returns false instead of throwing, so an unreachable path falls
    // through to the next source.
    if (choice.IsReady && choice.ExistingPath && fs::exists(*choice.ExistingPath, error)) {
        file.Path = *choice.ExistingPath;
        file.ReadingText = "Reading " + choice.Title + place;
        next();
        return;
    }
    if (choice.HasUsablePreview()) {
        // Placed by its plate alone: nothing is read until the stitch stacks it.
        file.Placeholder = PlaceholderOf(choice, std::nullopt);
        file.Path = file.Placeholder->Path;
        file.Pending = choice;
        next();
        return;
    }
    if (choice.SampleFramePath && fs::exists(*choice.SampleFramePath, error)) {
        file.Path = *choice.SampleFramePath;
        file.ReadingText = "Solving sky position of " + choice.Title + place;
        // Pending keeps the whole choice on the panel, because the sample frame only stands in for
        // a stack that is still to be made.
        file.Pending = choice;
        next();
        return;
    }
    if (!choice.ResolvePath) {
        EndTargetPass(std::string(PlacingTitle) + " failed: " + choice.Title + " has no stack to read.", true);
        return;
    }
    SetStatus("Preparing " + choice.Title + place, false);
    // The callback holds its own reference to the pass, which keeps the choices and the collected
    // files alive while the resolver works.
    AskResolver(choice, PlacingTitle, {}, [this, pass, file = std::move(file)](std::string path) mutable {
        file.Path = std::move(path);
        file.ReadingText = "Reading " + *file.Title + fmt::format(" ({} of {})…", pass->Next + 1, pass->Choices.size());
        pass->Files.push_back(std::move(file));
        ++pass->Next;
        // Next has already been raised, so after the second of four targets this reports 0.5.
        SetProgress(static_cast<double>(pass->Next) / static_cast<double>(pass->Choices.size()), true);
        ResolveNextTarget(std::move(pass));
    });
}

void MosaicViewModel::EndTargetPass(const std::string& status, bool isError) {
    // An empty status means the message on show stays.
    if (!status.empty())
        SetStatus(status, isError);
    m_jobStop.reset();
    SetBusy(false);
}

} // namespace halvorn::app
