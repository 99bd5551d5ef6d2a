/*
 * Checks the JSON a UiProbe gives about the running application: windows, named items, dialogs,
 * timing and view-model members. Some tests go through files: they write a request beside the
 * answer path, under the same name plus ".request", and wait until the answer file exists. Others
 * call Answer directly and parse what it returns. In both cases the parsed JSON is a snapshot, so
 * a test asks again after it has changed the state, and compares the result with fixed values or
 * with what the panels hold.
 */
#include "WindowFixture.h"

#include "support/BuildUpSteps.h"
#include "viewmodels/buildup/BuildUpPanel.h"
#include "viewmodels/stack/ComparePanel.h"
#include "window/UiProbe.h"

#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <set>

namespace halvorn::app::testing {
namespace {

using Json = nlohmann::json;

class UiProbeTest : public WindowFixture {};

TEST_F(UiProbeTest, AnswersARequestOnceWithTheWindowItsNamedItemsAndTheRows) {
    const halvorn::testing::TempDir folder;
    const auto answer = folder / "probe.json";
    UiProbe probe(answer, ViewModel());
    probe.Watch(Window());
    Click(Item(QStringLiteral("MetricsToggle")));
    ScanByEnter(QString::fromStdString(WindowFrames::Folder().string()));
    WaitForScanEnd();

    // The stream is a temporary, so the request is flushed and closed at the end of this
    // statement, before the wait begins.
    std::ofstream(folder / "probe.json.request") << "rows reset";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(answer); }));
    // The request file is gone by the time the answer is there, so one request cannot be answered
    // twice.
    EXPECT_FALSE(std::filesystem::exists(folder / "probe.json.request"));
    std::ifstream in(answer);
    const Json json = Json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

    // The parsed object is const, and operator[] on a const Json with a missing key or index is
    // undefined instead of giving null. The array therefore has to hold an entry before [0] is
    // read.
    ASSERT_FALSE(json["windows"].empty());
    EXPECT_EQ(json["windows"][0]["title"], "Veldrin");
    // A set is enough here because the test asks whether a name occurs, not how often: a name such
    // as FramesGridRow may belong to several items.
    std::set<std::string> names;
    for (const auto& item : json["items"]) {
        names.insert(item["name"].get<std::string>());
    }
    for (const char* name :
         {"FolderBox", "BrowseButton", "SubfoldersToggle", "ScanButton", "ClearButton", "MetricsToggle", "FilterAll",
          "FilterGood", "FilterRejected", "ProgressStrip", "FramesGrid", "FramesGridRow", "HeroViewport", "HeroImage",
          "StarMarksButton", "StatusText", "StatusCounts"}) {
        EXPECT_TRUE(names.count(name)) << name;
    }
    const auto& vm = json["vm"];
    EXPECT_EQ(vm["FrameCount"], WindowFrames::Count);
    EXPECT_EQ(vm["IsRunning"], false);
    // This has to stop the test on a wrong count, since Rows[0] is read next.
    ASSERT_EQ(vm["Rows"].size(), static_cast<std::size_t>(WindowFrames::Count));
    EXPECT_EQ(vm["Rows"][0]["Path"], (WindowFrames::Folder() / "light_100.fits").string());
    // Each row on screen names its frame, one of the listed ones.
    std::set<std::string> listed;
    for (const auto& row : vm["Rows"]) {
        listed.insert(row["Path"].get<std::string>());
    }
    std::set<std::string> onScreen;
    for (const auto& item : json["items"]) {
        // Rows that are not visible are passed over, so they need not carry a path. For a visible
        // one the path is asserted first, as the lookups below need the key to exist.
        if (item["name"] == "FramesGridRow" && item["visible"] == true) {
            ASSERT_TRUE(item.contains("path")) << item.dump();
            EXPECT_TRUE(listed.contains(item["path"].get<std::string>())) << item["path"];
            onScreen.insert(item["path"].get<std::string>());
        }
    }
    // This frame is the first row of the list, so it is expected on screen. The check also fails
    // if the loop met no visible row at all, in which case its own expectations would never have
    // run.
    EXPECT_TRUE(onScreen.contains((WindowFrames::Folder() / "light_100.fits").string()));
    EXPECT_TRUE(json["timing"]["frames"].get<int>() > 0);
    EXPECT_TRUE(json["timing"]["firstFrameEpochMs"].is_number());
}

// A request's "get" lines add view-model members as hvvm reads them, "counters" the scan's counters (a re-grade
// counts as a verdict pass; "reset" zeroes them); items tell their values, ranges, chosen texts and focus.
TEST_F(UiProbeTest, AnswersWithTheMembersAndCountersAskedForAndTheControlsValues) {
    ScanFrames();
    ViewModel().Screening()->OpenScreening();
    // Zeroed after the scan, so that the verdict pass counted below comes from the halo ratio
    // change and not from the first grading.
    ViewModel().ScanRuns().ResetCounters();
    ViewModel().Screening()->SetHaloRatio(1.6);
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().Scan()->IsBusy(); }));
    const halvorn::testing::TempDir folder;
    UiProbe probe(folder / "probe.json", ViewModel());

    // Lines of a request are separate orders, and one "get" takes several names parted by spaces.
    // Each name comes back as a flat key of vm exactly as asked, so "Screening.Profiles" is a
    // single key and not a nested object.
    const Json json = Json::parse(probe.Answer(UiProbe::Asked::From("counters\nget Screening.Profiles HaloRatio ProfileName")));
    const auto& vm = json["vm"];
    EXPECT_EQ(vm["HaloRatio"], 1.6);
    EXPECT_EQ(vm["ProfileName"], "Custom");
    ASSERT_EQ(vm["Screening.Profiles"].size(), 4U);
    EXPECT_EQ(vm["Screening.Profiles"][1]["Label"], "Balanced (default)");
    EXPECT_GE(vm["counters"]["VerdictPassesStarted"].get<int>(), 1);
    // Indexed by name for the lookups below; where items share a name, the last one stays. The map
    // is not const, so a missing item reads as null and fails its comparison instead of ending the
    // test.
    std::map<std::string, Json> items;
    for (const auto& item : json["items"]) {
        items[item["name"].get<std::string>()] = item;
    }
    EXPECT_EQ(items["HaloRatioSlider"]["value"], 1.6);
    EXPECT_EQ(items["HaloRatioSlider"]["from"], 1.05);
    EXPECT_EQ(items["HaloRatioSlider"]["to"], 2.0);
    EXPECT_EQ(items["HaloRatioSlider"]["focused"], false);
    // The box shows its own text for the changed profile, while the view model's ProfileName above
    // is plain "Custom".
    EXPECT_EQ(items["ScreeningProfileBox"]["currentText"], "Custom (unsaved)");

    // The reset goes through the request file this time, and the answer file appearing shows that
    // it was handled. Answer had written no such file before, or the wait would end too early.
    std::ofstream(folder / "probe.json.request") << "reset";
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(folder / "probe.json"); }));
    EXPECT_EQ(Json::parse(probe.Answer(UiProbe::Asked::From("counters")))["vm"]["counters"]["VerdictPassesStarted"], 0);
    EXPECT_THROW(probe.Answer(UiProbe::Asked::From("get Nothing")), std::invalid_argument);
}

// The comparison's and the build-up's state read as the panels hold it, the marker as hvvm prints it: a value
// left unset or read from the wrong panel shows as a change that the answer misses.
TEST_F(UiProbeTest, AnswersWithTheStackComparisonAndTheBuildUpAsThePanelsHoldThem) {
    ScanFrames();
    const halvorn::testing::TempDir folder;
    UiProbe probe(folder / "probe.json", ViewModel());
    ComparePanel& compare = *ViewModel().Compare();
    BuildUpPanel& buildUp = *ViewModel().Stack()->BuildUp();
    // Each call takes a fresh snapshot; vm below does not follow the panels until it is assigned
    // again.
    const auto answer = [&] { return Json::parse(probe.Answer(false))["vm"]; };

    // The starting values are pinned first, so that the values after the changes are known to have
    // moved.
    Json vm = answer();
    EXPECT_EQ(vm["StackBlinking"], false);
    EXPECT_EQ(vm["StackSplitVisible"], false);
    EXPECT_EQ(vm["StackDiffShown"], false);
    EXPECT_EQ(vm["StackSplitPosition"], 0.5);
    EXPECT_EQ(vm["BuildUpVisible"], false);
    EXPECT_EQ(vm["BuildUpCount"], 0);
    EXPECT_TRUE(vm["CropMarker"].is_null());

    compare.SetStackSplitPosition(0.25);
    buildUp.Begin();
    // The steps are handed straight to the panel, so no stacking has to run. Two of the three are
    // delivered, which is why the count below is 2.
    buildUp.OnBuildUpStep(halvorn::testing::BuildUpSteps::Step(1, 3, false, 100));
    buildUp.OnBuildUpStep(halvorn::testing::BuildUpSteps::Step(2, 3, false, 120));
    ASSERT_TRUE(WaitFor([&] { return !buildUp.IsBusy(); }));
    buildUp.SetBuildUpIndex(1);
    // Choosing a step can make the panel busy again, so the marker and the index are read only
    // after this second wait.
    ASSERT_TRUE(WaitFor([&] { return !buildUp.IsBusy(); }));
    vm = answer();
    EXPECT_EQ(vm["StackSplitPosition"], 0.25);
    EXPECT_EQ(vm["BuildUpVisible"], true);
    EXPECT_EQ(vm["BuildUpCount"], 2);
    EXPECT_EQ(vm["BuildUpIndex"], 1.0);
    const auto& marker = buildUp.CropMarker();
    ASSERT_TRUE(marker.has_value());
    ASSERT_TRUE(vm["CropMarker"].is_object()) << vm["CropMarker"].dump();
    const std::pair<const char*, double> corners[] = {
        {"U0", marker->U0}, {"V0", marker->V0}, {"U1", marker->U1}, {"V1", marker->V1}};
    for (const auto& [name, value] : corners) {
        EXPECT_DOUBLE_EQ(vm["CropMarker"][name].get<double>(), value) << name;
    }
    // Agreement with the panel alone would also hold for a marker whose corners are all equal;
    // this asks for a real width.
    EXPECT_LT(vm["CropMarker"]["U0"].get<double>(), vm["CropMarker"]["U1"].get<double>());
    buildUp.CloseBuildUp();
    EXPECT_EQ(answer()["BuildUpVisible"], false);
}

TEST_F(UiProbeTest, AnswersWithTheMosaicStitchersStateWhileItIsOpen) {
    const halvorn::testing::TempDir folder;
    const auto answer = folder / "probe.json";
    UiProbe probe(answer, ViewModel());
    probe.WatchMosaic(Mosaic());
    const auto ask = [&] {
        // The previous answer has to go first, or the wait below would end at once and the old
        // state would be read.
        std::filesystem::remove(answer);
        std::ofstream(folder / "probe.json.request") << "\n";
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(answer); }));
        std::ifstream in(answer);
        return Json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    const Json closed = ask();
    // The key is present with a null value while no mosaic window is open, so a reader can tell
    // closed from open by its type.
    EXPECT_TRUE(closed["mosaic"].is_null());
    EXPECT_EQ(closed["timing"]["mosaicMaxStallMs"], 0.0);

    Controller().OpenMosaic();
    ASSERT_TRUE(WaitFor([&] { return Mosaic().Window() != nullptr; }));
    const Json open = ask();
    ASSERT_TRUE(open["mosaic"].is_object()) << open["mosaic"];
    EXPECT_EQ(open["mosaic"]["Mode"], "normal");
    EXPECT_EQ(open["mosaic"]["PanelCount"], 0);
    EXPECT_EQ(open["mosaic"]["CanStitch"], false);
    EXPECT_EQ(open["mosaic"]["Status"], Mosaic().Model()->Status().toStdString());
    EXPECT_TRUE(open["timing"]["mosaicMaxStallMs"].is_number());

    Mosaic().Window()->close();
    // Closing does not clear the window pointer at once, so the next question waits until it is
    // null.
    ASSERT_TRUE(WaitFor([&] { return Mosaic().Window() == nullptr; }));
    EXPECT_TRUE(ask()["mosaic"].is_null());
}

TEST_F(UiProbeTest, ListsTheDialogsAndAnswersTheOpenOneAsTheUserWould) {
    const halvorn::testing::TempDir folder;
    const auto answer = folder / "probe.json";
    UiProbe probe(answer, ViewModel());
    const auto ask = [&](const std::string& request) {
        std::filesystem::remove(answer);
        std::ofstream(folder / "probe.json.request") << request;
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(answer); }));
        std::ifstream in(answer);
        return Json::parse(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    };
    // Returns a copy of the entry, which stays valid when json is assigned the next answer, or a
    // null Json when no dialog has that name.
    const auto dialog = [](const Json& json, const std::string& name) {
        for (const auto& entry : json["dialogs"]) {
            if (entry["name"] == name) {
                return entry;
            }
        }
        return Json();
    };

    Json json = ask("");
    for (const char* name : {"BrowseDialog", "OpenFileDialog", "PickerRootDialog"}) {
        ASSERT_FALSE(dialog(json, name).is_null()) << name;
        EXPECT_FALSE(dialog(json, name)["visible"]) << name;
    }
    EXPECT_EQ(dialog(json, "OpenFileDialog")["title"], "Open a FITS frame, a TIFF or a picture");
    EXPECT_EQ(dialog(json, "OpenFileDialog")["nameFilters"].back(), "All files (*)");

    Key(Qt::Key_O, Qt::ControlModifier);
    json = ask("");
    EXPECT_TRUE(dialog(json, "BrowseDialog")["visible"]);
    // The answer to a dialog order already shows its effect: the dialog is hidden in the same
    // reply.
    json = ask("dialog-reject");
    EXPECT_FALSE(dialog(json, "BrowseDialog")["visible"]);
    EXPECT_EQ(ViewModel().Scan()->FolderPath(), "") << "a cancelled choice changes nothing";

    Key(Qt::Key_O, Qt::ControlModifier);
    // Every turn of this wait sends a whole request and waits for its answer, until the reopened
    // dialog is reported visible.
    ASSERT_TRUE(WaitFor([&] { return dialog(ask(""), "BrowseDialog")["visible"] == true; }));
    // The line after the order carries the path to choose.
    json = ask("dialog-accept\n" + WindowFrames::Folder().string() + "\n");
    EXPECT_FALSE(dialog(json, "BrowseDialog")["visible"]);
    EXPECT_EQ(ViewModel().Scan()->FolderPath().toStdString(), WindowFrames::Folder().string());
    EXPECT_TRUE(ViewModel().Scan()->IsRunning()) << "the chosen folder is scanned";
    // Waits out the scan started by the accepted folder before the probe and its folder are
    // destroyed.
    WaitForScanEnd();
}

} // namespace
} // namespace halvorn::app::testing
