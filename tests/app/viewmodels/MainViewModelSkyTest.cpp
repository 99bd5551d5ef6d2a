/*
 * Checks how a plate solution is put into words and how it is saved as a WCS file. The wording
 * tests call a static function with made-up solutions and need no view model. The saving tests
 * insert a frame row, select it and then call SaveWcsFile, which works on the selected frame and
 * reports through the status line.
 */
#include "viewmodels/MainViewModel.h"

#include "ViewModelFixture.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Only position and rotation vary; the CD matrix stays the same whatever angle is passed. The
// fixed sizes give the shared part of the expected texts: 2.05 and 1.37 become 2.1° × 1.4°, and
// 1.23 becomes 1.2″/px. The double nearest to 2.05 lies just below it, so a formatter that rounds
// the exact binary value would give 2.0.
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

// Name becomes the suffix of the generated test, so it must be unique and hold only characters
// that GoogleTest accepts there. Text is UTF-8.
struct DescribeCase {
    const char* Name;
    double RaDeg;
    double DecDeg;
    double RotationDeg;
    const char* Text;
};

class DescribeSolution : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeSolution, GivesPositionFieldScaleAndWhereNorthIs) {
    const auto& test = GetParam();
    EXPECT_EQ(MainViewModel::DescribeSolution(Solution(test.RaDeg, test.DecDeg, test.RotationDeg),
                                              NumberCulture::Invariant()),
              QString::fromUtf8(test.Text));
}

// RA minutes are cut, not rounded: 10.68° / 15 is 0.712 h, or 42.72 minutes, shown as 42m. An RA
// of -15° wraps round to 23h, and a declination of -0.5° keeps its minus sign although its degrees
// are 00. Rotations of 0.3° and 359.7° both count as up, and 270° is told as the shorter turn, 90°
// counter-clockwise.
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

class MainViewModelWcsTest : public ViewModelFixture {
protected:
    // The picture itself is never written; the row carries just its path, type and solution. The
    // extension in name matters, since it decides how the solution is saved.
    void Select(const std::string& name, std::optional<PlateSolution> plate) {
        FrameResult result;
        result.Path = (m_dir / name).string();
        result.ImageType = "Light Frame";
        result.Plate = plate;
        m_viewModel.Frames()->SetSelectedRow(m_viewModel.Frames()->InsertRow(result));
    }
    // Binary mode keeps the bytes as they are, so size() is the size on disk. A file that cannot
    // be opened reads as an empty string.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    testing::TempDir m_dir;
};

TEST_F(MainViewModelWcsTest, AJpegsSolutionIsSavedWithItsYAxisTurned) {
    auto& vm = m_viewModel;
    Select("m42.jpg", Solution(83.82, -5.39, 10));
    vm.SaveWcsFile(QString::fromStdString((m_dir / "m42.wcs").string()));
    EXPECT_EQ(vm.Status(), "Sky solution saved as m42.wcs (pixel (1,1) is the picture's top-left).");
    EXPECT_FALSE(vm.IsError());
    const std::string text = Read(m_dir / "m42.wcs");
    // One FITS header block: 36 cards of 80 characters.
    EXPECT_EQ(text.size(), 2880u);
    EXPECT_FALSE(fs::exists(m_dir / "m42.wcs.part"));

    Select("m42.fits", Solution(83.82, -5.39, 10));
    // Same solution and same target as before, so the second save replaces the first and the two
    // texts can differ only through the picture's format.
    vm.SaveWcsFile(QString::fromStdString((m_dir / "m42.wcs").string()));
    EXPECT_EQ(vm.Status(), "Sky solution saved as m42.wcs.");
    EXPECT_NE(Read(m_dir / "m42.wcs"), text); // CD1_2 and CD2_2 are no longer negated
}

TEST_F(MainViewModelWcsTest, NoSolutionOrAFolderThatCannotBeWrittenIsAnError) {
    auto& vm = m_viewModel;
    Select("a.fits", std::nullopt);
    vm.SaveWcsFile(QString::fromStdString((m_dir / "a.wcs").string()));
    EXPECT_EQ(vm.Status(), "There is no sky solution to save for this picture.");
    EXPECT_TRUE(vm.IsError());
    EXPECT_FALSE(fs::exists(m_dir / "a.wcs"));

    // The folder "missing" does not exist and saving does not create it, so the write fails even
    // though there is a solution.
    Select("b.fits", Solution(1, 2, 3));
    vm.SaveWcsFile(QString::fromStdString((m_dir / "missing" / "b.wcs").string()));
    EXPECT_TRUE(vm.Status().startsWith("Could not save the solution: ")) << vm.Status().toStdString();
    EXPECT_TRUE(vm.IsError());
}

} // namespace
} // namespace halvorn::app
