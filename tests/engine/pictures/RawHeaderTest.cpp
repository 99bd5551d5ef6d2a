/*
 * Checks how a RAW frame's metadata and its file path become FITS header cards. Describe builds
 * the whole header, and the tests start from one complete Canon frame and spoil fields to see
 * cards vanish or fall back to the file. The rules for frame kind, sensor width and number format
 * are also tested alone, through tables of cases. Times are built from local wall-clock readings,
 * so the expected dates hold in whatever time zone the tests run.
 */
#include "pictures/raw/RawHeader.h"

#include "pictures/raw/RawFrameInfo.h"
#include "support/TempDir.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>

namespace halvorn {
namespace {

// Seconds since 1970 of a wall-clock reading in the computer's local time, as the raw decoder computes them from
// the camera's clock.
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Lets mktime work out whether summer time applies. With 0, a date such as 2 November 2023,
    // still summer time in New York, would come out an hour off.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

RawFrameInfo CanonFrame() {
    return {.Make = "Canon",
            .Model = "EOS R6",
            .Width = 6000,
            .Height = 4000,
            .Pattern = "GBRG",
            .ShutterSec = 1.0f / 3.0f,
            .IsoSpeed = 1600,
            .FocalLengthMm = 135,
            .Timestamp = LocalSeconds(2024, 3, 5, 22, 41, 7),
            .CameraTemperatureC = 21.5f,
            .SensorTemperatureC = -1000,
            .BlackLevel = 512.25,
            .WhiteLevel = 16383};
}

TEST(RawHeader, DescribesTheFrameAsFitsCards) {
    // The path matters as well as the metadata: the extension gives RAWFORMAT in capitals, and the
    // name gives IMAGETYP and OBJECT.
    const auto header = RawHeader::Describe(CanonFrame(), "/frames/M31_light_001.cr3");
    // The pixel size is the sensor width over the pixel count: 36 mm / 6000 = 0.006 mm, written as
    // 6 micrometres. CCD-TEMP shows the camera's 21.5 because the sensor reading of -1000 is not
    // plausible. ISO speed fills both GAIN and ISOSPEED.
    const FitsHeader expected = {
        {"SIMPLE", "T"},
        {"BITPIX", "16"},
        {"NAXIS", "2"},
        {"NAXIS1", "6000"},
        {"NAXIS2", "4000"},
        {"BAYERPAT", "GBRG"},
        {"INSTRUME", "Canon EOS R6"},
        {"SOFTWARE", "Veldrin (RAW)"},
        {"RAWFORMAT", "CR3"},
        {"EXPTIME", "0.333"},
        {"GAIN", "1600"},
        {"ISOSPEED", "1600"},
        {"FOCALLEN", "135"},
        {"DATE-OBS", "2024-03-05T22:41:07"},
        {"DATE-LOC", "2024-03-05T22:41:07"},
        {"CCD-TEMP", "21.5"},
        {"BLKLEVEL", "512.25"},
        {"WHITELEV", "16383"},
        {"XPIXSZ", "6"},
        {"YPIXSZ", "6"},
        {"XBINNING", "1"},
        {"YBINNING", "1"},
        {"IMAGETYP", "LIGHT"},
        {"OBJECT", "M31"},
    };
    EXPECT_EQ(header, expected);
    // Keys compare exactly.
    EXPECT_FALSE(header.contains("exptime"));
}

TEST(RawHeader, LeavesOutWhatTheCameraDidNotSay) {
    auto info = CanonFrame();
    // Without a known sensor width no pixel size can be derived, so XPIXSZ and YPIXSZ go. The
    // empty model must also leave no trailing space in INSTRUME.
    info.Make = "Fujifilm";
    info.Model = "";
    info.ShutterSec = 0;
    info.IsoSpeed = -1;
    info.FocalLengthMm = 5000;
    // Both temperatures are spoiled, one too low and one too high, since a single plausible one is
    // enough for CCD-TEMP, as the last check shows with 12.25.
    info.CameraTemperatureC = -273;
    info.SensorTemperatureC = 150;
    info.BlackLevel.reset();
    info.WhiteLevel.reset();
    const auto header = RawHeader::Describe(info, "/frames/IMG_0001.nef");
    for (const char* absent : {"EXPTIME", "GAIN", "ISOSPEED", "FOCALLEN", "CCD-TEMP", "BLKLEVEL", "WHITELEV", "XPIXSZ",
                               "YPIXSZ", "OBJECT"}) {
        EXPECT_FALSE(header.contains(absent)) << absent;
    }
    EXPECT_EQ(header.at("INSTRUME"), "Fujifilm");
    EXPECT_EQ(header.at("RAWFORMAT"), "NEF");
    EXPECT_EQ(header.at("IMAGETYP"), "LIGHT");

    info.SensorTemperatureC = 12.25f;
    EXPECT_EQ(RawHeader::Describe(info, "/frames/a.nef").at("CCD-TEMP"), "12.25");
}

TEST(RawHeader, DatesAFrameWithoutCameraTimeByTheFile) {
    halvorn::testing::TempDir folder;
    const auto path = folder / "Dark_001.dng";
    std::ofstream(path) << "x";
    const auto written = std::chrono::system_clock::from_time_t(LocalSeconds(2023, 11, 2, 3, 4, 5));
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is set.
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(written));
    auto info = CanonFrame();
    // Zero, a negative time and one far beyond the year 9999 all count as no camera time, and both
    // date cards then come from the file.
    for (const std::int64_t timestamp : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{400000000000}}) {
        info.Timestamp = timestamp;
        const auto header = RawHeader::Describe(info, path);
        EXPECT_EQ(header.at("DATE-OBS"), "2023-11-02T03:04:05") << timestamp;
        EXPECT_EQ(header.at("DATE-LOC"), "2023-11-02T03:04:05") << timestamp;
        EXPECT_EQ(header.at("IMAGETYP"), "DARK");
    }
}

TEST(RawHeader, ReadsTheFrameKindFromTheName) {
    // The kind must stand as a whole word, so "darkness" is no dark and falls back to LIGHT. Flat
    // and dark together, in either order and with or without a separator, make DARKFLAT, so that
    // pair must win over the single words. The target is the text before the word "light", with
    // underscores turned into spaces: "NGC_7000 Light-002" gives "NGC 7000". Nothing but
    // separators before it, or another kind, gives no target.
    const struct {
        const char* Name;
        const char* ImageType;
        std::optional<std::string> Target;
    } cases[] = {
        {"M31_light_001", "LIGHT", "M31"},
        {"NGC_7000 Light-002", "LIGHT", "NGC 7000"},
        {"NGC7000_flat-dark_002", "DARKFLAT", std::nullopt},
        {"NGC7000_DarkFlat_002", "DARKFLAT", std::nullopt},
        {"Flat-Dark_002", "DARKFLAT", std::nullopt},
        {"FlatDark_002", "DARKFLAT", std::nullopt},
        {"Dark-Flat_002", "DARKFLAT", std::nullopt},
        {"dark flat", "DARKFLAT", std::nullopt},
        {"Dark_001", "DARK", std::nullopt},
        {"M31_DARK_300s", "DARK", std::nullopt},
        {"session_Flat_R", "FLAT", std::nullopt},
        {"x bias", "BIAS", std::nullopt},
        {"IMG_0001", "LIGHT", std::nullopt},
        {"Light_M 94_10.0s_IRCUT_20250326-212046", "LIGHT", std::nullopt},
        {"M31_darkness_01", "LIGHT", std::nullopt},
        {"__light", "LIGHT", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawHeader::KindFromName(c.Name), (RawHeader::FrameKind{c.ImageType, c.Target})) << c.Name;
    }
}

TEST(RawHeader, KnowsSensorWidthsOfCameraFamilies) {
    // Similar names can mean different sensors: the EOS-1D Mark IV is 27.9 mm wide and the EOS 1D
    // X Mark II 36.0. Letter case must not matter, and an unrecognised model gives no width
    // instead of a guess.
    const struct {
        const char* Make;
        const char* Model;
        std::optional<double> WidthMm;
    } cases[] = {
        {"Canon", "EOS R7", 22.3},
        {"Canon", "EOS R5", 36.0},
        {"Canon", "EOS 90D", 22.3},
        {"Canon", "EOS-1D Mark IV", 27.9},
        {"Canon", "EOS 1D X Mark II", 36.0},
        {"Canon", "EOS M50", 22.3},
        {"canon", "eos rp", 36.0},
        {"Canon", "EOS R100", 22.3},
        {"Nikon", "D850", 35.9},
        {"NIKON", "Z 6_2", 35.9},
        {"Nikon", "D70", 23.5},
        {"Nikon", "Z fc", 23.5},
        {"Pentax", "K-1 Mark II", 35.9},
        {"Ricoh", "K-3 III", 23.5},
        {"Sony", "ILCE-7M3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RawHeader::SensorWidthMm(c.Make, c.Model), c.WidthMm) << c.Make << " " << c.Model;
    }
}

TEST(RawHeader, FormatsNumbersWithUpToThreeDecimals) {
    // Rounds to three decimals and then drops trailing zeros, so 100 has no point. -0.0001 rounds
    // to zero and must lose its minus sign too. 0.004f is slightly off 0.004 once widened to
    // double, which the rounding hides.
    const std::pair<double, const char*> cases[] = {
        {100, "100"},   {0.004f, "0.004"},    {1.0 / 3.0, "0.333"}, {0.0125, "0.013"}, {-12.5, "-12.5"},
        {-0.0001, "0"}, {3.7166666, "3.717"}, {1000, "1000"},       {0, "0"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(RawHeader::FormatNumber(value), text) << value;
    }
}

} // namespace
} // namespace halvorn
