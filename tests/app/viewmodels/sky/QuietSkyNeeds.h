#pragma once

#include "services/NightVision.h"
#include "viewmodels/sky/SkyPanel.h"

#include <memory>
#include <optional>

namespace halvorn::app {

// Night vision off, for the panels of the tests.
inline const NightVision& DaylightVision() {
    static const NightVision off(false);
    return off;
}

// What the sky panel is built with when nothing is on screen: no frame selected, no stack, an empty list and a
// status line nobody reads; what runs is the state's. A test replaces the entries it looks at.
inline SkyPanel::Needs QuietSkyNeeds(const PanelState& state, AsyncRunner& runner, SettingsSaver& settings,
                                     std::shared_ptr<const PlateSolving> solving = nullptr) {
    return {.Runner = runner,
            .Status = [](const QString&, bool) {},
            .Selected = [] { return nullptr; },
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

} // namespace halvorn::app
