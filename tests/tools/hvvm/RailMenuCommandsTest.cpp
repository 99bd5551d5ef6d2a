/*
 * Checks the menus hvvm gives for targets on the rail: which workflow entries they offer, and what
 * choosing one opens and joins. Run strings a scan, the rail grouped by target and the test's own
 * commands into one call of the program, then hands back the lines of those commands alone. The
 * rail comes before the menus because their keys, such as t:M31, name its nodes. The commands
 * share one process, so a choice made by one is still in force when the next begins.
 */
#include "HvvmOutput.h"
#include "support/Process.h"
#include "support/SmallLight.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

namespace fs = std::filesystem;

// One night: M 31 through R, G and B (a colour picture), M 31 East through L (a name like M 31's), and the two
// panels of an NGC 7000 mosaic through L.
class HvvmRailMenu : public ::testing::Test {
protected:
    HvvmRailMenu() : m_night(m_folders.Root() / "night") {
        fs::create_directories(m_night);
        Write("m31", "M 31", {"R", "G", "B"});
        Write("east", "M 31 East", {"L"});
        Write("ngc1", "NGC 7000_1", {"L"});
        Write("ngc2", "NGC 7000_2", {"L"});
    }
    // Writes two frames per filter. The minute is one digit after "02:0", so the count must stay
    // below ten. The seed moves on with every frame, which gives the fixture's twelve frames the
    // seeds 1 to 12.
    void Write(const std::string& name, const std::string& object, const std::vector<std::string>& filters) {
        for (const std::string& filter : filters) {
            for (int i = 1; i <= 2; ++i) {
                FitsHeader cards = MakeCaseInsensitiveHeader();
                cards["OBJECT"] = object;
                cards["FILTER"] = filter;
                cards["EXPTIME"] = "60";
                cards["DATE-OBS"] = "2025-03-27T02:0" + std::to_string(i) + ":00";
                WriteSmallLight(m_night / ("light_" + name + "_" + filter + "_" + std::to_string(i) + ".fits"),
                                m_seed++, {}, cards);
            }
        }
    }
    // The scan, the rail by target, then each command.
    std::vector<nlohmann::json> Run(const std::vector<std::vector<std::string>>& commands) const {
        std::vector<std::string> args{"scan", m_night.string(), ";", "rail", "--by-target"};
        for (const auto& command : commands) {
            args.push_back(";");
            args.insert(args.end(), command.begin(), command.end());
        }
        const auto result = RunProcess(HVVM_PATH, args);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        auto lines = JsonLines(result.Output);
        EXPECT_EQ(lines.size(), commands.size() + 2);
        // Drops the lines of the scan and the rail. The checks above are EXPECTs, as ASSERT needs
        // a function returning void, so a failed run gets here too, perhaps with fewer than two
        // lines; the min keeps the erase inside the vector.
        lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)));
        return lines;
    }
    // The menu's items as "kind:text|hint".
    static std::vector<std::string> Shape(const nlohmann::json& menu) {
        std::vector<std::string> shape;
        for (const auto& item : menu["Items"]) {
            std::string text = item["Kind"].get<std::string>() + ":" + item["Text"].get<std::string>();
            // An empty hint adds no bar, so an item with neither text nor hint comes out as its
            // kind and a colon, such as "separator:".
            if (!item["Hint"].get<std::string>().empty()) {
                text += "|" + item["Hint"].get<std::string>();
            }
            shape.push_back(text);
        }
        return shape;
    }
    static bool Has(const std::vector<std::string>& shape, const std::string& item) {
        return std::ranges::find(shape, item) != shape.end();
    }

    UserFolders m_folders;
    fs::path m_night;
    std::uint64_t m_seed = 1;
};

TEST_F(HvvmRailMenu, OffersEachLinesWorkflowsAsItsFramesAllow) {
    const auto menus =
        Run({{"rail-menu", "t:M31"}, {"rail-menu", "t:M 31 EAST"}, {"rail-menu", "t:NGC 7000_1"}});
    ASSERT_EQ(menus.size(), 3U);

    const auto colour = Shape(menus[0]);
    const auto workflows = std::ranges::find(colour, "entry:Workflows…|process step by step");
    // Has to end the test when the entry is absent, since its neighbours are read below by offsets
    // from this iterator.
    ASSERT_NE(workflows, colour.end()) << menus[0];
    EXPECT_EQ(*(workflows - 1), "separator:");
    EXPECT_EQ(*(workflows + 1), "entry:Workflows with M 31 East…|frames of both targets together");
    // The plan's note follows the workflows.
    EXPECT_EQ(*(workflows + 2), "separator:");
    EXPECT_TRUE((workflows + 3)->starts_with("note:When to shoot it again needs the site")) << *(workflows + 3);

    const auto mono = Shape(menus[1]);
    // The prefix catches both "Workflows…" and "Workflows with …". A target with the single filter
    // L gets neither, although M31's menu offers to join this very target.
    EXPECT_TRUE(std::ranges::none_of(mono, [](const std::string& item) { return item.starts_with("entry:Workflows"); }))
        << menus[1];

    const auto panel = Shape(menus[2]);
    EXPECT_TRUE(Has(panel, "entry:Workflows…|stack, stitch & combine mosaic")) << menus[2];
    EXPECT_TRUE(std::ranges::none_of(panel, [](const std::string& item) { return item.starts_with("entry:Workflows with"); }));
}

TEST_F(HvvmRailMenu, TheEntriesLeaveTheTargetsToProcessAsOne) {
    const auto results = Run({{"rail-menu", "t:M31", "--choose", "Workflows with M 31 East…"},
                              {"rail-menu", "t:M31", "--choose", "Workflows…"},
                              {"rail-menu", "t:M31", "--picked", "t:NGC 7000_1", "t:M31", "t:M 31 EAST", "--choose",
                               "Workflows with 3 targets together…"},
                              {"rail-menu", "t:M31", "--picked", "t:M31"}});
    ASSERT_EQ(results.size(), 4U);
    EXPECT_EQ(results[0]["Opened"], (nlohmann::json{{"Window", "workflows"}, {"Target", "M31"}}));
    // The target whose menu was opened leads the joined ones. These braces make a JSON array of
    // two strings, while the pairs in the check above make an object.
    EXPECT_EQ(results[0]["JoinedTargets"], (nlohmann::json{"M31", "M 31 East"}));
    EXPECT_EQ(results[1]["Opened"]["Target"], "M31");
    EXPECT_EQ(results[1]["JoinedTargets"], nullptr) << "the target alone clears what was joined before";

    EXPECT_EQ(Shape(results[2]),
              (std::vector<std::string>{"heading:3 lines picked",
                                        "entry:Workflows with 3 targets together…|frames of all picked targets together",
                                        "note:M 31 East · M31 · NGC 7000_1"}));
    // The lines were picked as NGC 7000_1, M31, M 31 East, but the result is in name order, where
    // the space in "M 31 East" sorts before the 3 in "M31". The first name becomes the opened
    // target.
    EXPECT_EQ(results[2]["Opened"]["Target"], "M 31 East");
    EXPECT_EQ(results[2]["JoinedTargets"], (nlohmann::json{"M 31 East", "M31", "NGC 7000_1"}));
    // A line picked alone gets its own menu.
    EXPECT_EQ(Shape(results[3]).front(), "heading:" + results[3]["Label"].get<std::string>());
}

TEST_F(HvvmRailMenu, RefusesAnEntryTheMenuLacks) {
    // Calls the program directly because Run expects the exit code 0.
    const auto result = RunProcess(HVVM_PATH, {"scan", m_night.string(), ";", "rail", "--by-target", ";", "rail-menu",
                                               "t:M 31 EAST", "--choose", "Workflows…"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Errors.find("the menu has no entry Workflows…"), std::string::npos) << result.Errors;
}

} // namespace
} // namespace halvorn::testing
