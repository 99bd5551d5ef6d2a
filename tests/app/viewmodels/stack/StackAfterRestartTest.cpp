/*
 * Stores one stack through a first view model, destroys that model, builds a second over the same
 * folders and settings, and checks that the stack can be shown and handed to the editor. The test
 * runs once per way of opening it, and the checks are the same whichever way was used.
 * Asynchronous work waits in the shared manual services, so each step settles them before the next
 * one reads a result. The stored entry is the yardstick: its key and path must come back unchanged
 * from the second run.
 */
#include "viewmodels/owner/MainViewModel.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "stores/ScanCache.h"
#include "stores/StackStore.h"
#include "support/UserFolders.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/library/LibraryPanel.h"
#include "viewmodels/open/OpenPanel.h"
#include "viewmodels/rail/RailStacks.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/start/StartPanel.h"
#include "viewmodels/statusbar/StatusBarPanel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The ways a stack made by an earlier run is put on screen again.
enum class WayIn { RecentCard, MyStacks, RailList, OpenedFile };

struct WayCase {
    const char* Name;
    WayIn Way;
};

// A stack stored by one run, then the program started again over the same data folders: wherever the stack is
// opened from, Edit… reads its file, and the stack is named by the night its frames were taken.
class StackAfterRestartTest : public ::testing::TestWithParam<WayCase> {
protected:
    // Both runs share the settings, services and night vision of the fixture, but each call builds
    // a new view model with its own scan cache. Settling before the return means the work queued
    // by the start-up is done when the caller first looks at the model.
    std::unique_ptr<MainViewModel> Start() {
        auto vm = std::make_unique<MainViewModel>(m_settings, ScanCache::TryOpen(), m_services.Services(), m_night,
                                                  MainViewModel::Startup{});
        m_services.Settle();
        return vm;
    }

    // The temporary stack of M 94 · L that the first run made the day after the night, its reference frame
    // taken after midnight.
    StackEntry StoreInFirstRun() {
        // This model lives only until the function returns, so the first run is over before the
        // test starts the second. The entry is returned by value and outlives it.
        auto first = Start();
        StackStore* store = first->Entries()->Stacks();
        EXPECT_NE(store, nullptr);
        // The literal is cut after some separators because a hex escape takes every hex digit that
        // follows: "\x1f300" would be read as one escape, not as the separator and 300. The key
        // says 2025-03-26 while DATE-OBS below says 2025-03-27, so a title built from the plain
        // calendar date would fail the test.
        const std::string key = std::string("ZWO\x1fM 94\x1fL\x1f" "300\x1f" "2025-03-26\x1f") +
                                (m_folders.Root() / "night").string();
        const fs::path path = store->TemporaryPathFor(key);
        fs::create_directories(path.parent_path());
        const FitsWriter::Cards cards{{"OBJECT", "M 94"}, {"FILTER", "L"}, {"DATE-OBS", "2025-03-27T01:20:32.955368"}};
        std::vector<FloatBuffer> planes{FloatBuffer(static_cast<std::size_t>(Width) * Height)};
        // The values run from 100 to 136 and start again every 37 pixels. As 64 is no multiple of
        // 37, the rows differ too, and the picture is not flat.
        for (std::size_t i = 0; i < planes[0].size(); ++i) {
            planes[0][i] = 100.0f + static_cast<float>(i % 37);
        }
        FitsWriter::WritePlanes(path, planes, Width, Height, &cards);
        // The key is the same one the path was derived from, so the entry and its file belong
        // together. The time is cut to whole seconds and lies an hour back, as for a stack made
        // before this run.
        const StackEntry entry{.Key = key,
                               .Path = path.string(),
                               .Kept = false,
                               .Frames = 29,
                               .Caption = "Stack of 29 frames",
                               .Created = floor<seconds>(system_clock::now()) - hours(1)};
        store->Put(entry);
        return entry;
    }

    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function,
    // so the test checks again that a stack is shown before it goes on.
    void OpenBy(MainViewModel& vm, WayIn way, const StackEntry& entry) {
        switch (way) {
        case WayIn::RecentCard:
            // Index 0 below is valid only if the list holds an entry. Exactly one also shows that
            // the first run's stack was not listed twice.
            ASSERT_EQ(vm.Entries()->RecentStacks().size(), 1u) << "the start page lists it";
            vm.Start()->OpenRecentStack(0);
            break;
        case WayIn::MyStacks:
            vm.Library()->OpenView();
            m_services.Settle();
            ASSERT_EQ(vm.Library()->Shown().size(), 1u);
            vm.Library()->ShowStack(0);
            break;
        case WayIn::RailList:
            vm.RailStacksList()->Refresh();
            m_services.Settle();
            // The rail list is asked by key, the cards by index and the opened file by path, yet
            // all must end with the same key shown.
            vm.RailStacksList()->Show(QString::fromStdString(entry.Key));
            break;
        case WayIn::OpenedFile:
            // Ctrl+Shift+O on the stack's file: a stack, not a frame of its folder.
            vm.Open()->OpenFiles({QString::fromStdString(entry.Path)});
            break;
        }
        m_services.Settle();
    }

    // The callback writes to locals by reference, so it has to run within the Settle call below.
    // The flag tells a callback that brought no source from one that never came: both leave the
    // result empty.
    std::optional<EditorSource> Edit(MainViewModel& vm) {
        std::optional<EditorSource> prepared;
        bool done = false;
        vm.Edit()->PrepareEditorAsync([&](std::optional<EditorSource> source) {
            prepared = std::move(source);
            done = true;
        });
        m_services.Settle();
        EXPECT_TRUE(done);
        return prepared;
    }

    static constexpr int Width = 64;
    static constexpr int Height = 48;
    // Declared first, so the folders are set up before the services and settings are built, and
    // outlive them when the fixture is torn down.
    testing::UserFolders m_folders;
    testing::ManualServices m_services;
    AppSettings m_settings;
    NightVision m_night{false};
};

TEST_P(StackAfterRestartTest, AStackOfAnEarlierRunOpensInTheEditor) {
    const WayCase& test = GetParam();
    const StackEntry entry = StoreInFirstRun();
    auto vm = Start();
    OpenBy(*vm, test.Way, entry);
    ASSERT_TRUE(vm->ShownStack()->StackShown()) << vm->StatusBar()->Status().toStdString();
    EXPECT_EQ(vm->ShownStack()->ShownStackKey().toStdString(), entry.Key);
    EXPECT_EQ(vm->ShownStack()->ShownStackTitle(), "Stack · M 94 · L · 2025-03-26") << "named by its night";
    const std::optional<EditorSource> source = Edit(*vm);
    ASSERT_TRUE(source.has_value()) << vm->StatusBar()->Status().toStdString();
    EXPECT_FALSE(vm->StatusBar()->IsError()) << vm->StatusBar()->Status().toStdString();
    // The editor must be given the stored file itself as its single input.
    EXPECT_EQ(source->Inputs, std::vector<std::string>{entry.Path});
    ASSERT_TRUE(source->ToRead.has_value()) << "read while the editor is made, and balanced once its preview shows";
    EXPECT_EQ(source->ToRead->Shape.Width, Width);
    EXPECT_EQ(source->ToRead->Shape.Height, Height);
    EXPECT_EQ(source->Title, "Stack · M 94 · L · 2025-03-26");
    // Spaces become underscores and the night is the one of the title, so the stem can be read
    // although the file it comes from has another name.
    EXPECT_EQ(source->FileStem, "M_94_L_2025-03-26_stack") << "a temporary stack's file is named by a hash";
}

// The last argument turns the case's name into the test's name. GoogleTest wants these unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ways, StackAfterRestartTest,
                         ::testing::Values(WayCase{"RecentCard", WayIn::RecentCard},
                                           WayCase{"MyStacks", WayIn::MyStacks}, WayCase{"RailList", WayIn::RailList},
                                           WayCase{"OpenedFile", WayIn::OpenedFile}),
                         [](const ::testing::TestParamInfo<WayCase>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace halvorn::app
