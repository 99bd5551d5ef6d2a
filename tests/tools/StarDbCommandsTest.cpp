/*
 * Builds star databases with hvtool from a generated CSV catalogue, and reads them back with the
 * check command. The fixture writes the catalogue and wraps the two kinds of run, one that must
 * succeed with JSON and one that must fail with an exact message. The tests compare what the build
 * reports with what the check finds in the file, then damage a database or pass bad arguments and
 * expect a refusal.
 */
#include "support/Process.h"
#include "support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

class StarDbCommandsTest : public ::testing::Test {
protected:
    // A star list of 6000 stars within 5 degrees of (210, -20), columns in an unusual order.
    std::string WriteStarList(const std::string& name) const {
        const auto path = m_folder / name;
        std::ofstream out(path);
        out << "mag,dec,ra,source\n";
        std::mt19937 random(8);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 6000; ++i) {
            // The square root spreads the stars evenly over the disc; a plain uniform radius would
            // crowd them at the centre.
            const double radius = 5 * std::sqrt(unit(random));
            const double angle = 2 * 3.141592653589793 * unit(random);
            const double dec = -20 + radius * std::sin(angle);
            // Dividing by cos(dec) keeps the field round on the sky, since a degree of right
            // ascension shrinks away from the equator. The field reaches about 5.5 degrees either
            // side of 210, so no value wraps at 0 or 360.
            const double ra = 210 + radius * std::cos(angle) / std::cos(dec * 3.141592653589793 / 180);
            // The logarithm makes faint stars more common than bright ones: a draw of 0.5 gives
            // magnitude 10.31 and draws near 1 give about 11. The 1e-9 keeps a draw of 0 finite.
            out << fmt::format("{:.2f},{:.6f},{:.6f},test\n", 11 + std::log(unit(random) + 1e-9), dec, ra);
        }
        return path.string();
    }

    static nlohmann::json Run(const std::vector<std::string>& arguments) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return nlohmann::json::parse(result.Output);
    }

    // The whole of stderr must equal the message and a newline, so any extra line the tool prints
    // there fails the test.
    static void ExpectFailure(const std::vector<std::string>& arguments, const std::string& message) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1);
        EXPECT_EQ(result.Errors, message + "\n");
        EXPECT_EQ(result.Output, "");
    }

    TempDir m_folder;
};

TEST_F(StarDbCommandsTest, BuildsADatabaseAndChecksIt) {
    const std::string stars = WriteStarList("stars.csv");
    const std::string database = (m_folder / "test.vddb").string();
    const auto built = Run({"stardb-build", "--stars", stars, "--out", database, "--format", "1"});
    EXPECT_EQ(built["File"], database);
    EXPECT_EQ(built["FormatVersion"], 1);
    EXPECT_EQ(built["CatalogueStars"], 6000);
    EXPECT_EQ(built["Bands"].size(), 5u);
    EXPECT_EQ(built["Bytes"].get<std::int64_t>(), static_cast<std::int64_t>(std::filesystem::file_size(database)));
    EXPECT_FALSE(std::filesystem::exists(database + ".part"));

    const auto checked = Run({"stardb-check", database});
    EXPECT_EQ(checked["FormatVersion"], 1);
    EXPECT_EQ(checked["BandCount"], 5);
    EXPECT_EQ(checked["StarCount"], built["StarCount"]);
    EXPECT_EQ(checked["PatternCount"], built["PatternCount"]);
    EXPECT_EQ(checked["SlotCount"], built["SlotCount"]);
    EXPECT_EQ(checked["Epoch"], 2000.0);
    EXPECT_EQ(checked["Checksum"].get<std::string>().size(), 16u);
    // This has to stop the test on a mismatch: the loop below indexes a const array, and
    // nlohmann's operator[] does not check the range there.
    ASSERT_EQ(checked["Bands"].size(), 5u);
    int patterns = 0;
    for (size_t b = 0; b < 5; ++b) {
        // This is a copy, because the build reports a pattern count per band that the check does
        // not. It is added to the sum and erased before the two bands are compared, which leaves
        // the build's own JSON untouched.
        nlohmann::json band = built["Bands"][b];
        patterns += band["Patterns"].get<int>();
        band.erase("Patterns");
        EXPECT_EQ(checked["Bands"][b], band);
    }
    EXPECT_EQ(patterns, built["PatternCount"]);
    EXPECT_EQ(checked["Bands"][0]["FovDeg"], 0.35);
    EXPECT_EQ(checked["Bands"][4]["FovDeg"], 5.6);

    // The compact format is the default.
    const auto compact = Run({"stardb-build", "--out", database, "--stars", stars});
    EXPECT_EQ(compact["FormatVersion"], 2);
    EXPECT_EQ(Run({"stardb-check", database})["FormatVersion"], 2);

    // The bands can be chosen.
    Run({"stardb-build", "--stars", stars, "--out", database, "--fov", "1.4,2.8"});
    const auto chosen = Run({"stardb-check", database});
    ASSERT_EQ(chosen["BandCount"], 2);
    EXPECT_EQ(chosen["Bands"][0]["FovDeg"], 1.4);
    EXPECT_EQ(chosen["Bands"][1]["FovDeg"], 2.8);
}

TEST_F(StarDbCommandsTest, RefusesDamagedDatabases) {
    const std::string stars = WriteStarList("stars.csv");
    const std::string database = (m_folder / "test.vddb").string();
    Run({"stardb-build", "--stars", stars, "--out", database});

    std::fstream file(database, std::ios::in | std::ios::out | std::ios::binary);
    // Overwriting the last byte keeps the file's length, so the damage lies in the content alone.
    file.seekp(-1, std::ios::end);
    file.put('\x5A');
    // The file is closed first so that the changed byte has left the stream's buffer when the
    // other process reads it.
    file.close();
    ExpectFailure({"stardb-check", database}, "The star database failed its integrity check.");

    // The temporary stream is closed at the end of this statement, before the check runs. A file
    // of another kind gets its own message, not the one for a failed integrity check.
    std::ofstream(m_folder / "text.vddb") << "not a database";
    ExpectFailure({"stardb-check", (m_folder / "text.vddb").string()},
                  (m_folder / "text.vddb").string() + " is not a star database.");
}

TEST_F(StarDbCommandsTest, ExplainsItsUsageAndBadStarLists) {
    const std::string buildUsage =
        "usage: hvtool stardb-build --stars CATALOGUE.csv --out FILE.vddb [--format 1|2] [--fov DEG,DEG...]";
    // None of these cases creates a.csv, so the arguments must be judged before the catalogue is
    // opened.
    ExpectFailure({"stardb-build"}, buildUsage);
    ExpectFailure({"stardb-build", "--stars", "a.csv"}, buildUsage);
    ExpectFailure({"stardb-build", "--stars", "a.csv", "--out", "b.vddb", "--format", "3"}, buildUsage);
    ExpectFailure({"stardb-build", "--stars", "a.csv", "--out"}, buildUsage);
    for (const std::string fovs : {"", "1,", "1,,2", "one", "1.5x"}) {
        ExpectFailure({"stardb-build", "--stars", "a.csv", "--out", "b.vddb", "--fov", fovs}, buildUsage);
    }
    ExpectFailure({"stardb-check"}, "usage: hvtool stardb-check FILE");

    const auto list = m_folder / "bad.csv";
    std::ofstream(list) << "ra,dec,mag\n10,20,5\n10,twenty,5\n";
    const auto out = (m_folder / "out.vddb").string();
    ExpectFailure({"stardb-build", "--stars", list.string(), "--out", out},
                  fmt::format("Line 3 of {}: \"twenty\" in column dec is not a finite number", list.string()));
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace
} // namespace halvorn
