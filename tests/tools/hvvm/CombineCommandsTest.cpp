/*
 * Combines single-filter stacks into a colour picture through hvvm and checks what an empty mosaic
 * library offers. The fixture writes stacks of one generated field and runs the program; its
 * helper checks the exit code and gives back the JSON lines, or keeps the error text for the test
 * to search. Commands chained in one call share their state, so a role changed by one is still
 * changed for the next.
 */
#include "HvvmOutput.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/ColourField.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halvorn::testing {
namespace {

using Json = nlohmann::json;

// Stacks of one field written as three filters, combined from outside through hvvm on the test's own folders.
class CombineCommands : public ::testing::Test {
protected:
    // The stacks share field, size and target and differ in filter, sky level and seed, so they
    // belong together as the parts of one picture. The span only refers to the samples, so the
    // vector has to live until the file is written.
    std::string Stack(const std::string& name, const std::string& filter, double sky, unsigned seed) const {
        const std::filesystem::path path = m_dir / name;
        const FitsWriter::Cards cards{{"FILTER", filter}, {"OBJECT", "M 94"}};
        const std::vector<float> plane = m_field.Plane(sky, 1, 1.5, 1, seed);
        const std::span<const float> planes[] = {plane};
        FitsWriter::WritePlanes(path, planes, m_field.Width, m_field.Height, &cards);
        return path.string();
    }
    // When a failure is expected the result is empty, so a test must then look at m_errors and not
    // index the lines. A wrong exit code is recorded but does not stop the test, which is why
    // callers check the number of lines first.
    std::vector<Json> Hvvm(const std::vector<std::string>& arguments, int expectedCode = 0) {
        const ProcessResult result = RunProcess(HVVM_PATH, arguments);
        EXPECT_EQ(result.ExitCode, expectedCode) << result.Errors;
        m_errors = result.Errors;
        return expectedCode == 0 ? JsonLines(result.Output) : std::vector<Json>{};
    }

    UserFolders m_folders;
    TempDir m_dir;
    ColourField m_field{.Width = 320, .Height = 240, .StarCount = 70};
    std::string m_errors;
};

TEST_F(CombineCommands, ListsRolesCombinesAndWritesTheLinearPicture) {
    const std::string red = Stack("m94_R.fits", "Red", 200, 1);
    const std::string green = Stack("m94_G.fits", "Green", 150, 2);
    const std::string blue = Stack("m94_B.fits", "Blue", 100, 3);
    const std::string out = (m_dir / "rgb.fits").string();
    // Files are numbered by their place in the sorted list and not in the arguments, so file 0 is
    // red although blue is given first. The second command takes red's role away, and the third
    // has to give it back before "--run", or there would be no palette to combine with.
    const auto lines = Hvvm({"combine", blue, green, red, ";", "combine", "--role", "0", "7", ";", "combine",
                             "--role", "0", "1", "--run", "--fits", out});
    ASSERT_EQ(lines.size(), 3u);
    ASSERT_EQ(lines[0]["Files"].size(), 3u);
    EXPECT_EQ(lines[0]["Files"][0]["Name"], "m94_R.fits") << "red first, whatever the order given";
    EXPECT_EQ(lines[0]["Files"][0]["Detail"], "320 × 240 · M 94 · FILTER Red");
    EXPECT_EQ(lines[0]["PaletteNames"], Json::array({"RGB"}));
    EXPECT_TRUE(lines[0]["CanCombine"]);
    EXPECT_EQ(lines[1]["PaletteIndex"], -1) << "without red no palette is left";
    EXPECT_FALSE(lines[1]["CanCombine"]);

    const Json& run = lines[2];
    EXPECT_EQ(run["StatusIsError"], false) << run["Status"];
    EXPECT_EQ(run["Combined"]["Width"], 320);
    EXPECT_EQ(run["Combined"]["Target"], "M 94");
    // The paths follow the roles, red, green, blue, and not the order of the command line.
    EXPECT_EQ(run["Combined"]["Paths"], Json::array({red, green, blue}));
    EXPECT_EQ(run["Editor"]["Title"], "M 94 · RGB");
    EXPECT_EQ(run["Editor"]["Inputs"], Json::array({red, green, blue}));
    // Reading the file back shows that it holds the three planes at the size of the stacks, and
    // the check below that no part file stays beside it.
    const FitsImage written = FitsReader::Read(out);
    EXPECT_EQ(written.Width, 320);
    EXPECT_EQ(written.Planes.size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
}

TEST_F(CombineCommands, TheMosaicsViewHandsANewMosaicToTheStitcher) {
    // The library is empty, so index 0 names no card. Asking for its menu is answered with an
    // empty list and exit code 0, while clicking it, further down, is refused with exit code 1.
    const auto lines = Hvvm({"library", "mosaics", ";", "library-run", "mosaics", "new", ";", "library-menu", "mosaics",
                             "0"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[0]["HasNoMosaics"]);
    EXPECT_EQ(lines[1]["Opened"]["Window"], "mosaic");
    // A new mosaic starts with nothing to work from: an empty list of files and a null recipe.
    EXPECT_EQ(lines[1]["Opened"]["Files"], Json::array());
    EXPECT_TRUE(lines[1]["Opened"]["Recipe"].is_null());
    EXPECT_EQ(lines[2]["Rows"], Json::array()) << "no card, no menu";
    Hvvm({"library-run", "mosaics", "0", "click"}, 1);
    EXPECT_NE(m_errors.find("no such card"), std::string::npos) << m_errors;
}

} // namespace
} // namespace halvorn::testing
