/*
 * Scans a small generated night through hvvm and checks what later commands in the same run offer
 * for colour pictures, workflow sources and targets to join. Commands are chained with ";" in one
 * process, so those after the scan work on its frames, and the JSON line at index n belongs to the
 * n-th command counted from 0. The fixture writes two narrowband filters for one target and a
 * colour camera's dual-band frames for a similarly named one. A separate run without a scan checks
 * that a bad filter type is refused.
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
using Json = nlohmann::json;

// The object, the filter and the optional Bayer card are what tell these frames apart; exposure
// and date are the same for every file, so differences in grouping come from those cards. The seed
// is passed on so that each file can have its own.
void WriteLight(const fs::path& path, std::uint64_t seed, const std::string& object, const std::string& filter,
                bool bayer = false) {
    FitsHeader cards{{"IMAGETYP", "Light Frame"},
                     {"OBJECT", object},
                     {"FILTER", filter},
                     {"EXPTIME", "300"},
                     {"DATE-OBS", "2024-03-09T23:30:00"}};
    // The card is left out completely for mono frames rather than written empty.
    if (bayer) {
        cards["BAYERPAT"] = "RGGB";
    }
    WriteSmallLight(path, seed, {}, cards);
}

class HvvmHandOffs : public ::testing::Test {
protected:
    // Two frames per filter give the expected counts their meaning: the four Pelican Field frames
    // must come back as two sessions, one for Ha and one for OIII.
    HvvmHandOffs() : m_night(m_folders.Root() / "night") {
        fs::create_directories(m_night);
        WriteLight(m_night / "h_0001.fits", 1, "Pelican Field", "Ha");
        WriteLight(m_night / "h_0002.fits", 2, "Pelican Field", "Ha");
        WriteLight(m_night / "o_0001.fits", 3, "Pelican Field", "OIII");
        WriteLight(m_night / "o_0002.fits", 4, "Pelican Field", "OIII");
        WriteLight(m_night / "c_0001.fits", 5, "Pelican Field West", "Dual", true);
        WriteLight(m_night / "c_0002.fits", 6, "Pelican Field West", "Dual", true);
    }

    // Must stay declared before m_night, whose initializer calls Root() on it; members are built
    // in declaration order.
    UserFolders m_folders;
    fs::path m_night;
};

TEST_F(HvvmHandOffs, TheScanOffersColourPicturesSourcesAndStoredFilterTypes) {
    // The first --target is in lower case on purpose: the option it returns must still carry the
    // name as written in the frames, "Pelican Field".
    const auto run = RunProcess(HVVM_PATH, {"scan",
                                            m_night.string(),
                                            ";",
                                            "colour-options",
                                            "--target",
                                            "pelican field",
                                            ";",
                                            "workflow-sources",
                                            "--target",
                                            "Pelican Field",
                                            ";",
                                            "targets-to-join",
                                            "Pelican Field",
                                            ";",
                                            "filter-types",
                                            "--set",
                                            "Pelican Field West",
                                            "Dual",
                                            "haoiii",
                                            ";",
                                            "workflow-sources",
                                            "--target",
                                            "Pelican Field West"});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const auto lines = JsonLines(run.Output);
    // Stops the test here when a command printed nothing, since the fixed indices below would read
    // past the end of the vector.
    ASSERT_EQ(lines.size(), 6U);
    const Json& options = lines[1]["Options"];
    ASSERT_EQ(options.size(), 1U);
    EXPECT_EQ(options[0]["Palette"], "Hoo");
    EXPECT_EQ(options[0]["Name"], "HOO (Ha + OIII)");
    EXPECT_EQ(options[0]["Target"], "Pelican Field");
    EXPECT_EQ(options[0]["Sessions"].size(), 2U);
    EXPECT_EQ(options[0]["MatchedFramesDetail"], nullptr);

    EXPECT_EQ(lines[2]["Roles"], Json::array({"H", "O"}));
    EXPECT_EQ(lines[2]["Sessions"].size(), 2U);
    EXPECT_EQ(lines[3]["Targets"], Json::array({"Pelican Field West"}));

    // The type stored for the colour camera's filter is read back under the panel-free name, and wins.
    for (const auto& session : lines[4]["Sessions"]) {
        if (session["Key"].get<std::string>().find("Dual") != std::string::npos) {
            EXPECT_EQ(session["FilterType"], "HaOiii");
            EXPECT_EQ(session["Role"], nullptr);
        }
    }
    // The filter-types command ran just before this one in the same process, so its stored type
    // decides the group: the two Dual frames make one HaOiii entry and no Broadband entry.
    EXPECT_EQ(lines[5]["HaOiii"].size(), 1U);
    EXPECT_EQ(lines[5]["Broadband"].size(), 0U);
}

TEST_F(HvvmHandOffs, AnUnknownFilterTypeIsRefused) {
    // "narrow" is not an accepted type, so the command must exit with 1 and name the accepted
    // words in its error.
    const auto run = RunProcess(HVVM_PATH, {"filter-types", "--set", "Squid Field", "Ha", "narrow"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Errors.find("broadband, haoiii or siioiii"), std::string::npos) << run.Errors;
}

} // namespace
} // namespace halvorn::testing
