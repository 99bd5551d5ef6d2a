/*
 * Tests hvvm's planning commands, which say when a target can be shot again, on written headers
 * and on copies of a real night. A test scans a folder and asks for the plan in the same process,
 * since the plan is drawn from the scanned frames' headers. The moment is given with --now and the
 * zone with TZ, so the expected dates and times depend neither on the day of the run nor on the
 * machine's zone. Where a header lacks the site's longitude, a note has to take the plan's place.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto Now = "2025-03-27T14:00:00Z"; // 10:00 at the site: last night is over

// Frames of M 94 from a site near New York: broadband (L) and narrowband (Ha), and a target whose frames name no
// site longitude.
class HvvmPlan : public ::testing::Test {
protected:
    // m_folders is declared before m_night because the folder's path is built from its root. The
    // zone is a member so that it holds for the whole test.
    HvvmPlan() : m_night(m_folders.Root() / "night"), m_zone("TZ", "America/New_York") {
        fs::create_directories(m_night);
        Write("m94_l", "M 94", "L", true);
        Write("m94_ha", "M 94", "Ha", true);
        Write("ngc_l", "NGC 4565", "L", false);
    }
    // Writes two frames, at 02:01 and 02:02 UTC on the 27th, which is 22:01 and 22:02 on the
    // evening of the 26th in New York. The position is the same for both targets, so a missing
    // SITELONG is what keeps NGC 4565 from having a plan.
    void Write(const std::string& name, const std::string& object, const std::string& filter, bool withLongitude) {
        for (int i = 1; i <= 2; ++i) {
            FitsHeader cards = MakeCaseInsensitiveHeader();
            cards["OBJECT"] = object;
            cards["FILTER"] = filter;
            cards["EXPTIME"] = "60";
            cards["DATE-OBS"] = "2025-03-27T02:0" + std::to_string(i) + ":00";
            cards["SITELAT"] = "40.7";
            if (withLongitude) {
                cards["SITELONG"] = "-74.0";
            }
            cards["RA"] = "188.86";
            cards["DEC"] = "41.12";
            WriteSmallLight(m_night / (name + "_" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i), {},
                            cards);
        }
    }

    UserFolders m_folders;
    fs::path m_night;
    ScopedVariable m_zone;
};

TEST_F(HvvmPlan, PlansEachFilterClassAndSaysWhatIsMissing) {
    const fs::path chart = m_folders.Root() / "chart.png";
    const auto result = RunProcess(
        HVVM_PATH, {"scan", m_night.string(), ";", "plan", "M94", "--now", Now, "--twice", ";", "plan", "NGC 4565",
                    "--now", Now, ";", "season-chart", "M94", "--width", "600", "--height", "96", "--now", Now,
                    "--png", chart.string(), ";", "plan", "M94", "--now", Now, "--all"});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    // The scan and the four commands after it print one line each; the lines are read by position
    // below.
    ASSERT_EQ(lines.size(), 5U);

    const auto& plan = lines[1]["Plan"];
    ASSERT_FALSE(plan.is_null()) << lines[1];
    EXPECT_EQ(plan["Target"], "M94"); // the name the frame list shows
    // L and Ha fall into different filter classes, so the one target gets two lines.
    ASSERT_EQ(plan["Lines"].size(), 2U);
    EXPECT_EQ(plan["Lines"][0]["Label"], "Broadband (L)");
    EXPECT_EQ(plan["Lines"][1]["Label"], "Narrowband (Ha)");
    EXPECT_TRUE(plan["Lines"][1]["Next"].get<std::string>().starts_with("tonight, ")) << plan["Lines"][1];
    EXPECT_EQ(plan["NightCount"], 365);
    // The plan reckons with 365 nights but lists 14 of them; with --all, in the last command, it
    // lists the whole year.
    ASSERT_EQ(plan["Nights"].size(), 14U);
    // At 10:00 on the 27th the night of the 26th has passed, so the list starts with the coming
    // evening.
    EXPECT_EQ(plan["Nights"][0]["Evening"], "2025-03-27");
    EXPECT_NE(plan["Basis"].get<std::string>().find("from 40.7° N 74.0° W."), std::string::npos) << plan["Basis"];
    EXPECT_EQ(lines[1]["Note"], nullptr);
    EXPECT_EQ(lines[1]["SameObject"], true);

    // The absent plan is a JSON null beside a note with the reason, and the command does not count
    // as failed.
    EXPECT_EQ(lines[2]["Plan"], nullptr);
    EXPECT_EQ(lines[2]["Note"], "When to shoot it again needs the site and the target's position in the headers "
                                "(SITELAT, SITELONG, RA, DEC).");

    const auto& drawn = lines[3];
    EXPECT_EQ(drawn["Drawn"], true);
    // The width asked for is shared among the year's nights: 600 / 365 is about 1.64 a column.
    EXPECT_DOUBLE_EQ(drawn["ColumnWidth"].get<double>(), 600.0 / 365);
    EXPECT_EQ(drawn["Baseline"], 80.0);
    EXPECT_GE(drawn["Scale"].get<double>(), 1.0);
    ASSERT_FALSE(drawn["MonthTicks"].empty());
    EXPECT_EQ(drawn["MonthTicks"][0]["Label"], "Apr"); // the 27th: the partial March gets no tick
    EXPECT_TRUE(fs::is_regular_file(chart));

    EXPECT_EQ(lines[4]["Plan"]["Nights"].size(), 365U);
}

// The same two targets as above, now through the menu of a target's row: M 94 gets an entry that
// can be chosen, NGC 4565 a note in the same place.
TEST_F(HvvmPlan, RailMenuOffersThePlanOrSaysWhatTheHeadersLack) {
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "rail", "--by-target", ";", "rail-menu",
                                               "t:M94", "--now", Now, ";", "rail-menu", "t:NGC 4565", "--now", Now});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    const auto lines = JsonLines(result.Output);
    ASSERT_EQ(lines.size(), 4U);
    // The plan's entry or note closes the target's part; the scan's two targets add the mosaic stitcher last.
    const auto before_last = [](const nlohmann::json& menu) { return menu["Items"][menu["Items"].size() - 3]; };
    for (const auto& menu : {lines[2], lines[3]}) {
        // Four items are the least that can hold the heading, the plan's entry or note, the
        // separator and the stitcher. The check also keeps the index of size less 3 used below
        // within the list.
        ASSERT_GE(menu["Items"].size(), 4U) << menu;
        EXPECT_EQ(menu["Items"][0]["Kind"], "heading");
        EXPECT_EQ(menu["Items"][menu["Items"].size() - 2]["Kind"], "separator");
        EXPECT_EQ(menu["Items"].back()["Text"], "Mosaic Stitcher…");
        EXPECT_EQ(menu["Items"].back()["Hint"], "stitch targets");
    }
    EXPECT_EQ(before_last(lines[2])["Kind"], "entry");
    EXPECT_EQ(before_last(lines[2])["Text"], "When to shoot it again…");
    EXPECT_EQ(before_last(lines[2])["Hint"], "next night, season");
    EXPECT_EQ(before_last(lines[3])["Kind"], "note");
    EXPECT_EQ(before_last(lines[3])["Text"], "When to shoot it again needs the site and the target's position in the "
                                             "headers (SITELAT, SITELONG, RA, DEC).");
}

// No scan is needed, because the moment is refused while the arguments are read.
TEST_F(HvvmPlan, RefusesAnUnreadableMoment) {
    const auto result = RunProcess(HVVM_PATH, {"plan", "M 94", "--now", "soon"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("usage: hvvm plan"), std::string::npos) << result.Errors;
}

// The real M 94 night of a colour camera (its site, RA and DEC in every header), in the site's zone.
class HvvmRealPlan : public ::testing::Test {
protected:
    HvvmRealPlan() : m_night(m_folders.Root() / "M 94"), m_zone("TZ", "America/New_York") {
        fs::create_directories(m_night);
    }

    // Every frame of the night copied under a frame extension, its header card replaced in place (same length)
    // when `from` is given; the copies' names take the prefix. False when the data is absent.
    bool CopyRealNight(const std::string& prefix = "", const std::string& from = "", const std::string& to = "") {
        // An empty path means that the data is not on this machine; the tests then skip instead of
        // failing.
        const std::string data = SharedDataFolder("osc-m94");
        if (data.empty()) {
            return false;
        }
        for (const auto& entry : fs::directory_iterator(data)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!from.empty()) {
                const auto at = bytes.find(from);
                EXPECT_NE(at, std::string::npos) << entry.path();
                // FITS cards stand at fixed places of 80 bytes, so a replacement of another length
                // would shift all that follows it. Only the first match in a file is replaced.
                EXPECT_EQ(from.size(), to.size());
                if (at != std::string::npos) {
                    bytes.replace(at, from.size(), to);
                }
            }
            // stem() drops the last extension alone, so that a stored name such as a.fits.bin
            // would be written as a.fits.
            std::ofstream(m_night / (prefix + entry.path().stem().string()), std::ios::binary) << bytes;
        }
        return true;
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Unless exactly
    // two lines were printed it returns a null value.
    nlohmann::json Plan() const {
        const auto result =
            RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "plan", "M94", "--now", "2025-03-27T14:00:00Z"});
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        const auto lines = JsonLines(result.Output);
        return lines.size() == 2 ? lines[1] : nlohmann::json();
    }

    UserFolders m_folders;
    fs::path m_night;
    ScopedVariable m_zone;
};

TEST_F(HvvmRealPlan, DualBandCopiesOfTheNightPlanAsNarrowband) {
    // The night is copied twice, once as it is and once with the filter's name changed; the prefix
    // keeps the second set from overwriting the first. The longer name takes one of the padding
    // spaces, so both card texts have 31 characters.
    if (!CopyRealNight() ||
        !CopyRealNight("Lx_", "FILTER  = 'IRCUT   '           ", "FILTER  = 'L-eXtreme'          ")) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const auto output = Plan();
    const auto& plan = output["Plan"];
    ASSERT_FALSE(plan.is_null()) << output;
    ASSERT_EQ(plan["Lines"].size(), 2U) << plan["Lines"];
    EXPECT_EQ(plan["Lines"][0]["Label"], "Broadband (IRCUT)");
    EXPECT_EQ(plan["Lines"][1]["Label"], "Narrowband (L-eXtreme)");
    // Planned at 10:00 in the site's summer time: last night is over, the first good one is tonight's.
    EXPECT_EQ(plan["Lines"][0]["Next"], "tonight, 21:19–05:49");
    EXPECT_EQ(plan["Nights"][0]["Evening"], "2025-03-27");
    EXPECT_NE(plan["Basis"].get<std::string>().find("from 32.9° N 79.8° W."), std::string::npos) << plan["Basis"];
}

TEST_F(HvvmRealPlan, NightWithoutSiteLongitudeHasOnlyTheNote) {
    // Renames the card's keyword by one letter, which hides the longitude and leaves the header's
    // layout as it was. Without a prefix or a plain copy beside them, no frame of the night keeps
    // its SITELONG.
    if (!CopyRealNight("", "SITELONG=", "SITELONX=")) {
        GTEST_SKIP() << "the M 94 frames are not here";
    }
    const auto output = Plan();
    EXPECT_EQ(output["Plan"], nullptr);
    EXPECT_FALSE(output["Note"].is_null());
}

} // namespace
} // namespace halvorn::testing
