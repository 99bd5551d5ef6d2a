/*
 * Sets up the ground for tests that really stack: it writes two small synthetic sessions to disk,
 * scans them as one target and selects a frame. A test then takes an option from Hoo(), starts a
 * run through Colour(), and lets it end with m_services.Settle() before it reads the screen, the
 * store or the status.
 */
#pragma once

#include "../ScannedFixture.h"
#include "stores/StackStore.h"
#include "support/SyntheticSession.h"
#include "viewmodels/colour/ColourPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

// Two generated sessions of one field, Ha and OIII, four frames each, scanned as measured good lights.
class ColourRunTest : public ScannedFixture {
protected:
    ColourRunTest() {
        std::vector<FrameResult> frames;
        for (const auto& [filter, folder] : {std::pair("Ha", "ha"), std::pair("OIII", "oiii")}) {
            const std::filesystem::path at = m_folders.Root() / "ngc7000" / folder;
            // Both filters get the same settings, seed included, so folder and filter name are
            // what sets the sessions apart.
            testing::WriteSynthSession(at, {.Light = {.Width = 200, .Height = 200, .Seed = 7, .Stars = 60},
                                            .Frames = 4,
                                            .ShiftPx = 3,
                                            .RotationDeg = 0.2});
            for (const auto& entry : std::filesystem::directory_iterator(at)) {
                if (entry.path().extension() == ".fits") {
                    frames.push_back(ScannedLight(entry.path().string(), "NGC 7000", filter));
                    // Directory order is unspecified, so the smallest path is kept. "ha" sorts
                    // before "oiii", which makes the selected frame an Ha one.
                    m_first = m_first.empty() || entry.path().string() < m_first ? entry.path().string() : m_first;
                }
            }
        }
        Scan(frames);
        Select(m_first);
    }

    ColourPanel& Colour() { return *m_viewModel.Colour(); }
    const ShownStackPanel& Shown() { return *m_viewModel.ShownStack(); }
    StackStore& Store() { return *m_viewModel.Entries()->Stacks(); }
    std::string Status() { return m_viewModel.StatusBar()->Status().toStdString(); }
    // Depends on the selection: a test that clears it must take the option first.
    ColourPictureOption Hoo() {
        const auto options = Colour().ColourOptionsForSelected();
        EXPECT_EQ(options.size(), 1u);
        return options.front();
    }

    std::string m_first;
};

} // namespace halvorn::app
