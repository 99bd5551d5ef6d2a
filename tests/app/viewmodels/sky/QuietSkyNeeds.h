#pragma once

#include "services/NightVision.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/sky/SkyPanel.h"

#include <memory>
#include <optional>
#include <utility>

namespace halvorn::app {

// Night vision off, for the panels of the tests.
inline const NightVision& DaylightVision() {
    static const NightVision off(false);
    return off;
}

// What the sky panel is built with when nothing is on screen: no stack, an empty list and a status line nobody
// reads; the selected frame and what runs are the state's. A test replaces the entries it looks at.
inline SkyPanel::Needs QuietSkyNeeds(const PanelState& state, AsyncRunner& runner, SettingsSaver& settings,
                                     std::shared_ptr<const PlateSolving> solving = nullptr) {
    return {.Runner = runner,
            .Status = [](const QString&, bool) {},
            .Solving = std::move(solving),
            .Cache = nullptr,
            .Frames = [] { return RecordCopies{}; },
            .ApplyPlates = [](const RecordCopies&) { return 0; },
            .RefreshVerdicts = [] {},
            .Rules = [] { return RuleSettings{}; },
            .ReplaceMeasured = [](std::vector<FrameResult>, const std::string&, const std::vector<std::string>&) {},
            .Settings = settings,
            .StackShown = [] { return false; },
            .StackSolution = [] { return std::optional<PlateSolution>(); },
            .ShowingReference = [] { return false; },
            .State = state,
            .ShownFramePicture = [] { return QImage(); },
            .Culture = NumberCulture::Invariant(),
            .Night = DaylightVision()};
}

// A row of the frame list, selected in the shared state as the list selects one (or not, when `selected` is false);
// its record is the test's to change.
class SelectedFrameRow {
public:
    explicit SelectedFrameRow(PanelState& state, bool selected = true, FrameResult frame = {})
        : m_state(state), m_frame(std::make_shared<FrameResult>(std::move(frame))) {
        Select(selected);
    }
    ~SelectedFrameRow() { m_state.SetSelectedRow(nullptr); }
    SelectedFrameRow(const SelectedFrameRow&) = delete;
    SelectedFrameRow& operator=(const SelectedFrameRow&) = delete;

    FrameResult& Frame() { return *m_frame; }
    void Select(bool on) { m_state.SetSelectedRow(on ? &m_row : nullptr); }

private:
    PanelState& m_state;
    std::shared_ptr<FrameResult> m_frame;
    FrameRowLook m_look{DaylightVision()};
    FrameRow m_row{m_frame, m_look};
};

} // namespace halvorn::app
