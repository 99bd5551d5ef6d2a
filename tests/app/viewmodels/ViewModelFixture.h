#pragma once

#include "ManualServices.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "support/UserFolders.h"
#include "viewmodels/owner/MainViewModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace halvorn::app {

// The main view model over empty user folders, its services run by hand, its construction's jobs done.
class ViewModelFixture : public ::testing::Test {
protected:
    ViewModelFixture() : m_viewModel(m_settings, ScanCache::TryOpen(), m_services.Services(), m_night, {}) {
        m_services.Settle();
    }

    // A folder of frames that cannot be read: each becomes a row with its error, quickly.
    std::filesystem::path UnreadableFrames(int count) {
        const std::filesystem::path folder = m_folders.Root() / "night";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < count; ++i) {
            std::ofstream(folder / ("frame_" + std::to_string(1000 + i) + ".fits")) << "x";
        }
        return folder;
    }

    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    NightVision m_night{false};
    MainViewModel m_viewModel;
};

} // namespace halvorn::app
