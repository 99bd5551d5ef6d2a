#pragma once

#include "../ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/UserFolders.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/frames/FramesPanel.h"

#include <gtest/gtest.h>

#include <utility>

namespace halvorn::testing {

// What a frame list is built over in its tests: services run by hand, a user folder of its own, and needs with the
// default grading, no rail node and target names as found (the verdicts' needs left to the test).
class FramesPanelFixture : public ::testing::Test {
protected:
    app::FramesPanel::Needs PlainNeeds(app::FramesPanel::VerdictNeeds verdicts = {}) {
        return {.Night = m_night,
                .Culture = m_culture,
                .Settings = m_saver,
                .Grading = [] { return RuleSettings{}; },
                .SelectedSession = [] { return nullptr; },
                .TargetName = [](const QString& found) { return found; },
                .Verdicts = std::move(verdicts)};
    }

    ManualServices m_services;
    app::AsyncRunner m_runner{m_services.Services()};
    app::NightVision m_night{false};
    NumberCulture m_culture;
    UserFolders m_folders;
    app::AppSettings m_settings;
    app::SettingsSaver m_saver{m_settings, m_services};
};

} // namespace halvorn::testing
