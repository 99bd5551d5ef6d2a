#include "viewmodels/sky/SkyPanel.h"
#include "viewmodels/sky/StarDatabasePanel.h"

#include "../ManualServices.h"
#include "QuietSkyNeeds.h"
#include "common/NumberCulture.h"
#include "install/SolverDatabaseStore.h"
#include "settings/AppSettings.h"
#include "support/SolvableSky.h"
#include "support/TempDir.h"
#include "viewmodels/common/SettingsSaver.h"
#include "workflow/PlateSolving.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::ManualServices;
using halvorn::testing::SolvableSky;
using halvorn::testing::TempDir;

// The frames of the list solved on one worker while a star database is installed on another, both against the
// one solving service: the install swaps the open database under the running solves. Each pair of services runs
// its own background work, so the two jobs overlap on two threads; the test thread is the UI thread. Built into
// the thread-checking build too, where a race between the swap and the solves is reported.
class SolvingWhileInstalling : public ::testing::Test {
protected:
    static const FrameResult& Measured() { return SolvableSky::Shared().MeasuredFrame(); }
    SolvingWhileInstalling() { fs::create_directories(m_folder / "stardb"); }
    ~SolvingWhileInstalling() override {
        m_skyRunner.Shutdown();
        m_installRunner.Shutdown();
    }

    // Both panels' background work at once, then what it posted back on the UI thread.
    void RunTogether(bool installFirst) {
        std::thread first([&] { (installFirst ? m_installServices : m_skyServices).RunBackground(); });
        std::thread second([&] { (installFirst ? m_skyServices : m_installServices).RunBackground(); });
        first.join();
        second.join();
        for (int i = 0; i < 3; ++i) {
            m_skyServices.RunPosted();
            m_installServices.RunPosted();
            m_skyServices.RunBackground();
            m_installServices.RunBackground();
        }
    }


    TempDir m_folder;
    std::shared_ptr<PlateSolving> m_solving = std::make_shared<PlateSolving>();
    ManualServices m_skyServices;
    ManualServices m_installServices;
    AsyncRunner m_skyRunner{m_skyServices.Services()};
    AsyncRunner m_installRunner{m_installServices.Services()};
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_skyServices};
    PanelState m_state; // nothing runs unless a test says so
    RecordCopies m_list;
    std::optional<RecordCopies> m_applied;
    std::vector<QString> m_installStatuses;
};


TEST_F(SolvingWhileInstalling, EveryFrameIsSolvedByTheDatabaseOpenAsItStarted) {
    constexpr int Frames = 6;
    for (int i = 0; i < Frames; ++i) {
        FrameResult copy = Measured();
        copy.Path += "." + std::to_string(i);
        m_list.Copies.push_back(copy);
        m_list.Sources.push_back(static_cast<std::uint64_t>(100 + i));
    }
    SkyPanel::Needs needs = QuietSkyNeeds(m_state, m_skyRunner, m_saver, m_solving);
    needs.Frames = [this] { return m_list; };
    needs.ApplyPlates = [this](const RecordCopies& solved) {
        m_applied = solved;
        return static_cast<int>(solved.Copies.size());
    };
    SkyPanel sky(std::move(needs));
    StarDatabasePanel database(
        m_solving, m_folder / "stardb", m_installRunner,
        [this](const QString& text, bool) { m_installStatuses.push_back(text); }, {});

    for (const bool installFirst : {true, false, true}) {
        SCOPED_TRACE(installFirst ? "install first" : "solve first");
        ASSERT_TRUE(m_solving->LoadFile(SolvableSky::Shared().Database()));
        const std::optional<std::string> before = m_solving->Stamp();
        m_applied.reset();
        m_installStatuses.clear();

        sky.SolveScannedFramesAsync();
        database.InstallFromFile(QString::fromStdString(SolvableSky::Shared().Database().string()));
        ASSERT_TRUE(sky.IsSolving());
        ASSERT_TRUE(database.IsStarDbBusy());
        RunTogether(installFirst);

        EXPECT_FALSE(sky.IsSolving());
        EXPECT_FALSE(database.IsStarDbBusy());
        EXPECT_TRUE(database.IsAvailable());
        EXPECT_EQ(m_installStatuses, std::vector<QString>{"Star database installed."});
        const std::optional<std::string> after = m_solving->Stamp();
        ASSERT_TRUE(m_applied.has_value());
        ASSERT_EQ(m_applied->Copies.size(), static_cast<std::size_t>(Frames));
        for (const FrameResult& frame : m_applied->Copies) {
            ASSERT_TRUE(frame.Plate.has_value()) << frame.Path;
            EXPECT_NEAR(frame.Plate->RaDeg, SolvableSky::CentreRaDeg, 0.05) << frame.Path;
            ASSERT_TRUE(frame.PlateVersion.has_value()) << frame.Path;
            EXPECT_TRUE(frame.PlateVersion == before || frame.PlateVersion == after) << *frame.PlateVersion;
        }
    }
}

} // namespace
} // namespace halvorn::app
