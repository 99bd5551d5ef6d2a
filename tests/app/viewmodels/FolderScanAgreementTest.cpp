#include "viewmodels/owner/MainViewModel.h"

#include "ViewModelFixture.h"
#include "stores/ScanCache.h"
#include "support/FitsFixture.h"
#include "support/Process.h"
#include "support/SmallLight.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct PrintedFrame {
    std::string Outcome;
    std::string TargetName;
};

// hvtool scan's frames by path.
std::map<std::string, PrintedFrame> HvtoolScan(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"scan"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const testing::ProcessResult result = testing::RunProcess(HVTOOL_PATH, command);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    const auto printed = nlohmann::json::parse(result.Output);
    std::map<std::string, PrintedFrame> frames;
    for (const auto& frame : printed["Frames"]) {
        frames[frame["Path"].get<std::string>()] = {.Outcome = frame["Outcome"], .TargetName = frame["TargetName"]};
    }
    return frames;
}

// The window's scan of one folder (without its subfolders), run to its end: each row's target by the row's path.
// The only place this test reaches the view model, so that a change of its surface changes this alone.
std::map<std::string, std::string> WindowScan(MainViewModel& window, testing::ManualServices& services,
                                              const fs::path& folder) {
    window.Scan()->SetScanSubfolders(false);
    window.Scan()->SetCalculateMetrics(true); // hvtool measures what it scans
    window.Scan()->SetFolderPath(QString::fromStdString(folder.string()));
    window.Scan()->Analyse();
    services.Settle();
    services.Advance(120ms);
    services.Settle();
    EXPECT_FALSE(window.Scan()->IsRunning());
    std::map<std::string, std::string> targets;
    for (const FrameRow* row : window.Frames()->AllRows()) {
        targets[row->Result().Path] = row->TargetName().toStdString();
    }
    return targets;
}

using FolderScanAgreementTest = ViewModelFixture;

// The window and hvtool run one folder scan: the same frames stored with the same records, and each row's target
// the one hvtool prints.
TEST_F(FolderScanAgreementTest, HvtoolScansAFolderAsTheWindowDoes) {
    const fs::path folder = m_folders.Root() / "M31";
    fs::create_directories(folder / "rejected");
    testing::WriteSmallLight(folder / "Light_001.fits", 1);                                   // named by its folder
    testing::WriteSmallLight(folder / "Light_NGC 7000_300.0s_Bin1_0002.fits", 2);             // by its file name
    testing::WriteSmallLight(folder / "Light_003.fits", 3, {}, {{"OBJECT", "Heart Nebula"}}); // by its header
    testing::WriteSmallLight(folder / "Light_004.fits", 4, {}, {{"OBJECT", "Panel 2"}}); // a panel label: the folder
    testing::WriteSmallLight(folder / "Flat_001.fits", 5, {}, {{"IMAGETYP", "Flat Field"}, {"OBJECT", "Panel 2"}});
    testing::WriteSmallLight(folder / "rejected" / "Light_005.fits", 6);
    testing::WriteBytes(folder / "broken.fits", "SIMPLE  =                    T");

    const auto rows = WindowScan(m_viewModel, m_services, folder);

    const fs::path database = m_folders.Root() / "hvtool" / "scans.db";
    const auto printed = HvtoolScan({folder.string(), "--db", database.string()});
    ASSERT_EQ(printed.size(), 6U) << "the rejected subfolder is not scanned";
    EXPECT_EQ(printed.at((folder / "Light_001.fits").string()).TargetName, "M31");
    EXPECT_EQ(printed.at((folder / "Light_NGC 7000_300.0s_Bin1_0002.fits").string()).TargetName, "NGC 7000");
    EXPECT_EQ(printed.at((folder / "Light_003.fits").string()).TargetName, "Heart Nebula");
    EXPECT_EQ(printed.at((folder / "Light_004.fits").string()).TargetName, "M31");
    EXPECT_EQ(printed.at((folder / "Flat_001.fits").string()).TargetName, "Panel 2"); // calibration keeps its own
    EXPECT_EQ(printed.at((folder / "broken.fits").string()).Outcome, "failed");

    // Every row the window shows (the flat is left out of the list) names the target hvtool prints.
    ASSERT_EQ(rows.size(), 5U);
    for (const auto& [path, target] : rows) {
        const auto frame = printed.find(path);
        ASSERT_NE(frame, printed.end()) << path;
        EXPECT_EQ(target, frame->second.TargetName) << path;
    }

    // Both stored the same records of the same frames.
    auto window = ScanCache::TryOpen(ScanCache::DefaultPath());
    auto tool = ScanCache::TryOpen(database);
    ASSERT_TRUE(window && tool);
    for (const auto& [path, frame] : printed) {
        const auto stored = window->TryGet(path, true, false);
        if (fs::path(path).filename().string().starts_with("Light_")) {
            EXPECT_TRUE(stored.has_value()) << path;
        }
        EXPECT_EQ(stored, tool->TryGet(path, true, false)) << path;
    }

    // hvtool on the window's own database finds every readable frame stored and names it alike.
    for (const auto& [path, frame] : HvtoolScan({folder.string()})) {
        EXPECT_EQ(frame.Outcome, path == (folder / "broken.fits").string() ? "failed" : "stored") << path;
        EXPECT_EQ(frame.TargetName, printed.at(path).TargetName) << path;
    }
}

} // namespace
} // namespace halvorn::app
