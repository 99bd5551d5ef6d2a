/*
 * Tests hvtool's masters and stacks commands on small files in a temporary folder. A scan with
 * --remember stores the masters it finds in a database, and a later candidates run, a separate
 * process, ranks them for a given light. That database file is the one link between the two, so
 * the scan must come first and both must be given the same --db path. Hvtool runs a command that
 * should succeed and returns its JSON; refusals go through RunProcess directly.
 */
#include "stores/MasterFixture.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;
using namespace halvorn::testing;
using app::testing::WriteMaster;
using ::testing::HasSubstr;

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns one. After a failure the caller gets a null JSON, on which at() throws, so the test ends
// there.
nlohmann::json Hvtool(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return result.ExitCode == 0 ? nlohmann::json::parse(result.Output) : nlohmann::json();
}

// A colour light frame of a 128 x 96 sensor, measured on its binned mosaic.
void WriteLight(const fs::path& path) {
    SyntheticFrameSettings settings{.Width = 128,
                                    .Height = 96,
                                    .Seed = 7,
                                    .SkyLevel = 800,
                                    .ReadNoise = 8,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true,
                                    .Bayer = SyntheticBayer{}};
    auto frame = MakeSyntheticFrame(settings);
    // The first entry is spelled out as a pair so that the type of the list can be deduced; the
    // others follow it. insert_or_assign replaces a card the synthetic frame may already have.
    for (const auto& [keyword, value] : {std::pair{"IMAGETYP", "Light Frame"},
                                         {"INSTRUME", "ZWO ASI294MC"},
                                         {"FILTER", "Ha"},
                                         {"EXPTIME", "300"},
                                         {"DATE-OBS", "2024-03-01T22:00:00"}})
        frame.Image.Header.insert_or_assign(keyword, value);
    // Sixteen-bit unsigned samples match the clip level of 65535 and the rounding to whole numbers
    // above.
    WriteSyntheticFits(path, frame.Image, FitsSamples::UnsignedShort);
}

class MastersCommand : public ::testing::Test {
protected:
    // The fixture does not create the db folder, so a test can tell from the file's absence that a
    // command left the database alone.
    std::string Db() const { return (m_dir / "db" / "scans.db").string(); }
    TempDir m_dir;
};

TEST_F(MastersCommand, ScansRemembersAndRanksTheMastersOfALight) {
    const auto masters = m_dir / "Masters";
    WriteMaster(masters / "Flats/MasterFlat_Ha.fits", {{"INSTRUME", "ZWO ASI294MC"}}, 128, 96);
    WriteMaster(masters / "Flats/MasterFlat_OIII.fits", {{"DATE-OBS", "2024-02-20"}}, 128, 96);
    // Half the light's size in both directions: the scan may list it, but it cannot calibrate this
    // light.
    WriteMaster(masters / "Flats/MasterFlat_Ha_small.fits", {}, 64, 48);
    WriteMaster(masters / "Darks/Dark_001.fits", {{"IMAGETYP", "Dark Frame"}}, 128, 96);

    const auto scan = Hvtool({"masters", "scan", masters.string(), "--db", Db(), "--remember"});
    // Four files were written above: three are listed as masters and one is skipped.
    EXPECT_EQ(scan.at("FilesLooked"), 4);
    EXPECT_EQ(scan.at("Skipped"), 1);
    ASSERT_EQ(scan.at("Masters").size(), 3u);
    EXPECT_EQ(scan.at("Masters")[0].at("Path"), (masters / "Flats/MasterFlat_Ha.fits").string());
    EXPECT_EQ(scan.at("Masters")[0].at("Kind"), "Flat");
    EXPECT_EQ(scan.at("Masters")[0].at("Reason"), "flat from file name");

    const auto light = m_dir / "Light_001.fits";
    WriteLight(light);
    const auto ranked = Hvtool({"masters", "candidates", light.string(), "--kind", "flat", "--db", Db()});
    EXPECT_EQ(ranked.at("Light").at("Width"), 128);
    EXPECT_EQ(ranked.at("Light").at("Height"), 96);
    EXPECT_EQ(ranked.at("Light").at("Filter"), "Ha");
    EXPECT_EQ(ranked.at("Light").at("Exposure"), 300.0);
    // The header's time has no zone and is read as UTC, then printed with seven decimals and a Z.
    EXPECT_EQ(ranked.at("Light").at("Date"), "2024-03-01T22:00:00.0000000Z");
    const auto& candidates = ranked.at("Candidates");
    // The flats of 128 x 96 are offered and the one of 64 x 48 is left out.
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].at("Score"), 90);
    EXPECT_EQ(candidates[0].at("Why"), "same camera, filter Ha");
    EXPECT_EQ(candidates[0].at("Display"), "MasterFlat_Ha.fits  -  same camera, filter Ha  \u00B7  Masters/Flats");
    // A wrong filter does not remove a master from the list; it pushes it down with a negative
    // score and says why. "Recent" fits its date of 20 February, ten days before the light.
    EXPECT_EQ(candidates[1].at("Score"), -90);
    EXPECT_EQ(candidates[1].at("Why"), "filter OIII, not Ha, recent");
    EXPECT_EQ(candidates[1].at("FilterMatches"), false);
    EXPECT_EQ(candidates[1].at("ExposureMatches"), true);
}

// A master with a header and no pixels is neither remembered nor offered: the scan refuses it with its reason.
TEST_F(MastersCommand, AHeaderOnlyMasterIsRefusedNotOffered) {
    const auto masters = m_dir / "Masters";
    WriteMaster(masters / "MasterFlat_Ha.fits", {{"INSTRUME", "ZWO ASI294MC"}}, 128, 96);
    // 2880 bytes is one FITS block, the smallest unit a header can fill, so the header stays whole
    // and the pixels are gone.
    fs::resize_file(masters / "MasterFlat_Ha.fits", 2880);
    const auto scan = Hvtool({"masters", "scan", masters.string(), "--db", Db(), "--remember"});
    EXPECT_EQ(scan.at("Masters").size(), 0u);
    ASSERT_EQ(scan.at("Refused").size(), 1u);
    EXPECT_EQ(scan.at("Refused")[0].at("Path"), (masters / "MasterFlat_Ha.fits").string());
    // 128 * 96 pixels of two bytes each make 24576 bytes.
    EXPECT_EQ(scan.at("Refused")[0].at("Reason"), "it holds 0 of the 24576 bytes of pixels its header announces");

    const auto light = m_dir / "Light_001.fits";
    WriteLight(light);
    // Asks the database the refused scan was told to fill, so an empty list shows that the master
    // was not stored there.
    const auto ranked = Hvtool({"masters", "candidates", light.string(), "--kind", "flat", "--db", Db()});
    EXPECT_EQ(ranked.at("Candidates").size(), 0u);
}

TEST_F(MastersCommand, ScanningWithoutRememberingTouchesNoDatabase) {
    WriteMaster(m_dir / "MasterBias.fits");
    // The path of a database is given but --remember is not, and the path alone must not create
    // the file.
    const auto scan = Hvtool({"masters", "scan", m_dir.Path().string(), "--db", Db()});
    EXPECT_EQ(scan.at("Masters").size(), 1u);
    EXPECT_FALSE(fs::exists(Db()));
}

TEST_F(MastersCommand, RefusesAnUnknownKindAndAMissingFolder) {
    // x.fits does not exist either, so this also fixes the order: the complaint is about the kind,
    // not the file.
    const auto kind = RunProcess(HVTOOL_PATH, {"masters", "candidates", "x.fits", "--kind", "light"});
    EXPECT_EQ(kind.ExitCode, 1);
    EXPECT_THAT(kind.Errors, HasSubstr("unknown kind 'light'"));
    const auto folder = RunProcess(HVTOOL_PATH, {"masters", "scan", (m_dir / "missing").string()});
    EXPECT_EQ(folder.ExitCode, 1);
    EXPECT_THAT(folder.Errors, HasSubstr("missing is not a folder"));
}

TEST_F(MastersCommand, PrunesTemporaryStacks) {
    // Run for its side effect: it creates the database and its stacks table, which the Python
    // script below inserts into directly.
    Hvtool({"stacks", "list", "--db", Db()});
    const auto stacks = m_dir / "db" / "stacks";
    fs::create_directories(stacks);
    // Plants three rows, k0 to k2, each with a file of its own. The last column is now - i, so k0
    // is the newest and k2 the oldest. Leaving the with block commits the rows, which the next
    // hvtool process needs in order to see them.
    const auto planted = RunPython(R"py(
import os, sqlite3, sys, time
db, folder = sys.argv[1], sys.argv[2]
now = int(time.time())
with sqlite3.connect(db) as connection:
    for i in range(3):
        path = os.path.join(folder, f"{i}.fits")
        open(path, "w").write("SIMPLE")
        os.utime(path, (now - 3600, now - 3600))
        connection.execute("INSERT INTO stacks VALUES (?, ?, 0, 5, 'M 31', ?)", (f"k{i}", path, now - i))
)py",
                                   {Db(), stacks.string()});
    ASSERT_EQ(planted.ExitCode, 0) << planted.Errors;

    // Keeping one of three leaves the newest, k0, and drops k1 and k2 along with their files.
    const auto pruned = Hvtool({"stacks", "prune", "--keep", "1", "--db", Db()});
    EXPECT_EQ(pruned.at("RowsDropped"), 2);
    EXPECT_EQ(pruned.at("FilesDeleted"), 2);
    ASSERT_EQ(pruned.at("Stacks").size(), 1u);
    EXPECT_EQ(pruned.at("Stacks")[0].at("Key"), "k0");
    EXPECT_TRUE(fs::exists(stacks / "0.fits"));
    EXPECT_FALSE(fs::exists(stacks / "1.fits"));
}

} // namespace
} // namespace halvorn
