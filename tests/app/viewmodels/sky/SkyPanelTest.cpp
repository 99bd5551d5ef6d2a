/*
 * Checks the text SkyPanel gives for a solution and the file it writes when a solution is saved.
 * The text is a static function tested on a table of positions and rotations. For saving, the
 * fixture selects a frame, calls SaveWcsFile with a path in a temporary folder, and compares the
 * status line, the error flag and the files on disk.
 */
#include "viewmodels/sky/SkyPanel.h"

#include "../ManualServices.h"
#include "QuietSkyNeeds.h"
#include "settings/AppSettings.h"
#include "support/TempDir.h"
#include "viewmodels/common/SettingsSaver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Field, scale and match count are fixed, so the middle of each described text is the same. The CD
// terms do not follow rotationDeg, which affects the RotationDeg field alone.
PlateSolution Solution(double raDeg, double decDeg, double rotationDeg) {
    return {.RaDeg = raDeg,
            .DecDeg = decDeg,
            .PixelScaleArcsec = 1.23,
            .RotationDeg = rotationDeg,
            .FovWidthDeg = 2.05,
            .FovHeightDeg = 1.37,
            .Matched = 412,
            .SensorWidth = 6000,
            .SensorHeight = 4000,
            .CdXX = -5.9e-6,
            .CdXY = 1e-7,
            .CdYX = 1e-7,
            .CdYY = 5.9e-6};
}

struct DescribeCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* Name;
    double RaDeg;
    double DecDeg;
    double RotationDeg;
    const char* Text;
};

class DescribeSolution : public ::testing::TestWithParam<DescribeCase> {};

// Right ascension is divided by 15 to give hours: 83.82 / 15 = 5.588, so 05h and 0.588 × 60 = 35m.
// Minutes are cut and not rounded: 10.68° is 42.7 minutes and reads 42m.
TEST_P(DescribeSolution, GivesPositionFieldScaleAndWhereNorthIs) {
    const auto& test = GetParam();
    EXPECT_EQ(
        SkyPanel::DescribeSolution(Solution(test.RaDeg, test.DecDeg, test.RotationDeg), NumberCulture::Invariant()),
        QString::fromUtf8(test.Text));
}

// Edge cases of the wording. 0.3° and 359.7° are both 0.3° from up, and both read as up. −15°
// wraps to 345°, which is 23h. −0.5° keeps its minus although its whole degrees are 0. 270° is
// told the short way round, as 360 − 270 = 90° counter-clockwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescribeSolution,
    ::testing::Values(
        DescribeCase{"NearlyUp", 83.82, -5.39, 0.3,
                     "RA 05h 35m, Dec −05° 23′ · field 2.1° × 1.4° · 1.2″/px · north is up · 412 stars matched"},
        DescribeCase{"UpFromTheOtherSide", 10.68, 41.27, 359.7,
                     "RA 00h 42m, Dec +41° 16′ · field 2.1° × 1.4° · 1.2″/px · north is up · 412 stars matched"},
        DescribeCase{"Clockwise", -15, -0.5, 90,
                     "RA 23h 00m, Dec −00° 30′ · field 2.1° × 1.4° · 1.2″/px · north is 90° clockwise from up · "
                     "412 stars matched"},
        DescribeCase{"CounterClockwise", 0, 0, 270,
                     "RA 00h 00m, Dec +00° 00′ · field 2.1° × 1.4° · 1.2″/px · north is 90° counter-clockwise from "
                     "up · 412 stars matched"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The panel over a selected frame the test sets and a status line it reads.
class SkyPanelTest : public ::testing::Test {
protected:
    // Replaces the whole frame, so nothing is left over from an earlier selection. No picture is
    // created at the path; the name matters for its extension, which decides how the y axis is
    // written.
    void Select(const std::string& name, std::optional<PlateSolution> plate) {
        m_row.Frame() = FrameResult{};
        m_row.Frame().Path = (m_dir / name).string();
        m_row.Frame().ImageType = "Light Frame";
        m_row.Frame().Plate = plate;
        m_row.Select(true);
    }
    void Save(const fs::path& path) { m_panel.SaveWcsFile(QString::fromStdString(path.string())); }
    // Binary mode keeps the bytes as they are on disk, so the size and the comparison are exact.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::TempDir m_dir;
    QString m_status;
    bool m_isError = false;
    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    PanelState m_state; // nothing runs unless a test says so
    SelectedFrameRow m_row{m_state, false};
    // Must stay last, as Needs() uses the state, runner and saver above and its callback writes to
    // the status members.
    SkyPanel m_panel{Needs()};

private:
    SkyPanel::Needs Needs() {
        SkyPanel::Needs needs = QuietSkyNeeds(m_state, m_runner, m_saver);
        // Keeps the latest message only, so a test reads the status right after the save it
        // checks.
        needs.Status = [this](const QString& text, bool isError) {
            m_status = text;
            m_isError = isError;
        };
        return needs;
    }
};

TEST_F(SkyPanelTest, AJpegsSolutionIsSavedWithItsYAxisTurned) {
    Select("m42.jpg", Solution(83.82, -5.39, 10));
    Save(m_dir / "m42.wcs");
    EXPECT_EQ(m_status, "Sky solution saved as m42.wcs (pixel (1,1) is the picture's top-left).");
    EXPECT_FALSE(m_isError);
    const std::string text = Read(m_dir / "m42.wcs");
    // A FITS header is padded to whole blocks of 2880 bytes, that is 36 cards of 80 characters,
    // and this one fits into a single block.
    EXPECT_EQ(text.size(), 2880u);
    // The .part file must be gone once the save has succeeded.
    EXPECT_FALSE(fs::exists(m_dir / "m42.wcs.part"));

    Select("m42.fits", Solution(83.82, -5.39, 10));
    // Goes to the same target, so this also shows that an existing file is replaced.
    Save(m_dir / "m42.wcs");
    EXPECT_EQ(m_status, "Sky solution saved as m42.wcs.");
    EXPECT_NE(Read(m_dir / "m42.wcs"), text); // CD1_2 and CD2_2 are no longer negated
}

TEST_F(SkyPanelTest, WhatCannotBeSavedIsAnErrorAndWritesNothing) {
    PlateSolution notANumber = Solution(1, 2, 3);
    // One bad term among otherwise good values is enough for the save to be refused.
    notANumber.CdXY = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* Name;
        std::optional<FrameResult> Frame;
        fs::path Target;
        const char* Status; // the start of the status line
    };
    // Builds a frame by selecting it and returns a copy. Building the table therefore changes the
    // row several times, and the loop must set the row again for each case.
    const auto frame = [&](const std::string& name, std::optional<PlateSolution> plate) {
        Select(name, plate);
        return std::optional<FrameResult>(m_row.Frame());
    };
    const std::vector<Case> cases{
        {"nothing selected", std::nullopt, m_dir / "n.wcs", "There is no sky solution to save for this picture."},
        {"no solution", frame("a.fits", std::nullopt), m_dir / "a.wcs",
         "There is no sky solution to save for this picture."},
        {"a value that is not a number", frame("c.jpg", notANumber), m_dir / "c.wcs",
         "The sky solution holds values that are not numbers, so it was not saved."},
        {"a missing folder", frame("b.fits", Solution(1, 2, 3)), m_dir / "missing" / "b.wcs",
         "Could not save the sky solution b.wcs: its folder is not there. Choose a folder that exists."}};
    for (const Case& c : cases) {
        if (c.Frame) {
            m_row.Frame() = *c.Frame;
        }
        // For the first case the row still holds b.fits with its good solution, the last frame the
        // table built. Only the missing selection can cause the refusal there.
        m_row.Select(c.Frame.has_value());
        // Cleared so that an error from the previous case cannot pass for one from this case.
        m_isError = false;
        Save(c.Target);
        // Compares the start of the message only, so the panel may add details after it.
        EXPECT_TRUE(m_status.startsWith(c.Status)) << c.Name << ": " << m_status.toStdString();
        EXPECT_TRUE(m_isError) << c.Name;
        EXPECT_FALSE(fs::exists(c.Target)) << c.Name;
    }
}

} // namespace
} // namespace halvorn::app
