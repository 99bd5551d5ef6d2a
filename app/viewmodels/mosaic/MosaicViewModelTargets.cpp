// The mosaic window's target picker: the offered targets, the search and ticks, and adding the ticked ones.
#include "viewmodels/mosaic/MosaicViewModel.h"

#include <QVariantMap>

#include <filesystem>
#include <utility>

#include <fmt/format.h>

namespace halvorn::app {

namespace {

constexpr auto PlacingTitle = "Placing selected targets on the sky map";

} // namespace

// The ticked targets of one add, their stack files as they come, and where the pass stands.
struct MosaicViewModel::TargetPass {
    std::vector<MosaicSourceChoice> Choices;
    std::vector<PanelToLoad> Files;
    std::size_t Next = 0;
};

void MosaicViewModel::SetTargetPickerOpen(bool open) {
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
    if (m_picker.SetSelected(id.toStdString(), selected))
        emit TargetsChanged();
}

void MosaicViewModel::SelectAllVisibleTargets() {
    if (m_picker.SelectAllVisible())
        emit TargetsChanged();
}

void MosaicViewModel::RefreshTargetChoices() {
    if (IsWorkflowReviewMode())
        return;
    std::vector<std::string> paths;
    std::vector<std::string> ids;
    for (const MosaicPanelItem& row : m_panels) {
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
    if (pass->Choices.empty())
        return;
    SetBusy(true);
    SetProgress(0, false);
    SetStatus(std::string(PlacingTitle) + "…", false);
    m_jobStop.emplace();
    ResolveNextTarget(std::move(pass));
}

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
    const std::string place = fmt::format(" ({} of {})…", pass->Next + 1, count);
    PanelToLoad file{.Title = choice.Title, .SourceId = choice.Id, .TargetName = choice.TargetName};
    std::error_code error;
    if (choice.IsReady && choice.ExistingPath && std::filesystem::exists(*choice.ExistingPath, error)) {
        file.Path = *choice.ExistingPath;
        file.ReadingText = "Reading " + choice.Title + place;
        pass->Files.push_back(std::move(file));
        ++pass->Next;
        ResolveNextTarget(std::move(pass));
        return;
    }
    if (!choice.ResolvePath) {
        EndTargetPass(std::string(PlacingTitle) + " failed: " + choice.Title + " has no stack to read.", true);
        return;
    }
    SetStatus("Preparing " + choice.Title + place, false);
    const std::weak_ptr<bool> alive = m_alive;
    MosaicSourceChoice::Resolve ask{.Report =
                                        [this, alive](const QString& text) {
                                            if (!alive.expired() && m_busy && !text.trimmed().isEmpty())
                                                SetStatus(text.toStdString(), false);
                                        },
                                    .Token = m_jobStop->get_token()};
    choice.ResolvePath(std::move(ask), [this, alive, pass, file = std::move(file)](Outcome<std::string> outcome) mutable {
        if (alive.expired())
            return;
        if (outcome.IsCancelled() || (m_jobStop && m_jobStop->stop_requested())) {
            EndTargetPass("Cancelled.", false);
            return;
        }
        if (!outcome.HasValue()) {
            EndTargetPass(std::string(PlacingTitle) + " failed: " + outcome.Error(), true);
            return;
        }
        file.Path = outcome.Value();
        file.ReadingText = "Reading " + *file.Title + fmt::format(" ({} of {})…", pass->Next + 1, pass->Choices.size());
        pass->Files.push_back(std::move(file));
        ++pass->Next;
        SetProgress(static_cast<double>(pass->Next) / static_cast<double>(pass->Choices.size()), true);
        ResolveNextTarget(std::move(pass));
    });
}

void MosaicViewModel::EndTargetPass(const std::string& status, bool isError) {
    if (!status.empty())
        SetStatus(status, isError);
    m_jobStop.reset();
    SetBusy(false);
}

} // namespace halvorn::app
