/*
 * Checks the header cards StackNight::StackHeader derives from a stack, its reference light and
 * its lights, and the file list StackNight::FramesOf builds from folders and files. MadeStack,
 * ReferenceLight and Lights build their inputs in memory, so the header tests run no stacking and
 * read no image. The frame paths "f0", "f1" and so on tie a stack's frames to the lights, so the
 * builders must keep the same naming. The last test works on real files in a temporary folder.
 */
#include "workflow/StackNight.h"

#include "measure/FrameAnalyzer.h"
#include "pictures/FitsImage.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace halvorn {
namespace {

using ::testing::Contains;
using ::testing::Not;
using ::testing::Pair;

// A stack of `planes` planes of 40 x 40 pixels from `used` frames, every pixel covered by `coverage` of them.
StackResult MadeStack(int planes, int used, std::uint8_t coverage, bool bilinear = false) {
    StackResult result;
    result.Width = 40;
    result.Height = 40;
    // 1600 is 40 x 40: the buffers have to follow Width and Height if those change.
    result.Planes =
        std::make_shared<const std::vector<FloatBuffer>>(static_cast<std::size_t>(planes), FloatBuffer(1600, 1.0f));
    result.Coverage = std::make_shared<const std::vector<std::uint8_t>>(1600, coverage);
    for (int i = 0; i < used; ++i) {
        // Every frame starts as used; a test that needs a rejected one clears the flag afterwards.
        result.Frames.push_back(StackFrameInfo{.Path = "f" + std::to_string(i), .Used = true});
    }
    // The red gain has five decimals so that the rounding in its card shows: 1.23456 is expected
    // as 1.2346.
    result.ChannelGains = planes == 3 ? std::vector<double>{1.23456, 1, 0.5} : std::vector<double>{1};
    // Red at row 0, column 1 and blue at row 1, column 0 read row by row as G R, B G, the GRBG of
    // ReferenceLight.
    result.Layout =
        planes == 3 ? std::optional(BayerLayout{.RedRow = 0, .RedCol = 1, .BlueRow = 1, .BlueCol = 0}) : std::nullopt;
    result.BilinearColour = bilinear;
    return result;
}

// The blanks around the object and the gain are deliberate: the expected cards hold "M 94" and
// "120". The empty filter must give no card at all, which the exact comparison of the mono header
// checks.
FrameResult ReferenceLight() {
    FrameResult light;
    light.Path = "f0";
    light.Object = " M 94 ";
    light.Filter = "";
    light.ExpTime = "60";
    light.Header["XPIXSZ"] = "2.9";
    light.Header["XBINNING"] = "1";
    light.Header["GAIN"] = " 120 ";
    light.Header["BAYERPAT"] = "GRBG";
    return light;
}

// The lights of a stack: the reference and `count - 1` more of 60 s each, named as MadeStack names its frames.
std::vector<FrameResult> Lights(int count) {
    // The reference is already "f0", so the loop starts at 1; a count of 0 would still give one
    // light.
    std::vector<FrameResult> lights{ReferenceLight()};
    for (int i = 1; i < count; ++i) {
        FrameResult light;
        light.Path = "f" + std::to_string(i);
        light.ExpTime = "60";
        lights.push_back(light);
    }
    return lights;
}

PlateSolution Solved() {
    PlateSolution plate;
    plate.RaDeg = 192.7;
    plate.DecDeg = 41.1;
    // The 80 x 80 sensor is twice the 40 x 40 stack each way, as for a super-pixel stack.
    plate.SensorWidth = 80;
    plate.SensorHeight = 80;
    plate.CdXX = 1e-5;
    plate.CdYY = 1e-5;
    return plate;
}

// Drops the values, so a test can assert that a card is absent whatever it would have held.
std::vector<std::string> Keywords(const FitsWriter::Cards& cards) {
    std::vector<std::string> keywords;
    for (const auto& card : cards) {
        keywords.push_back(card.first);
    }
    return keywords;
}

TEST(StackNight, HeaderOfAMonoStack) {
    const FitsWriter::Cards cards = StackNight::StackHeader(MadeStack(1, 4, 4), ReferenceLight(), Lights(4));
    // Compares the whole list, so an extra card, a missing one or a changed order fails here. The
    // four lights of 60 s give 240, and the covered region is counted from 0 with its last pixel
    // included, hence 39 for a width of 40.
    EXPECT_EQ(cards, (FitsWriter::Cards{{"IMAGETYP", "Master Light"},
                                        {"NCOMBINE", "4"},
                                        {"SOFTWARE", "Veldrin"},
                                        {"OBJECT", "M 94"},
                                        {"XPIXSZ", "2.9"},
                                        {"GAIN", "120"},
                                        {"XBINNING", "1"},
                                        {"EXPTIME", "240"},
                                        {"XKCOVX0", "0"},
                                        {"XKCOVY0", "0"},
                                        {"XKCOVX1", "39"},
                                        {"XKCOVY1", "39"}}));
}

// Exposure counts for a light only if its frame is in the stack, was used and has a readable time.
// Here f0 and f3 give 60 s each, f1 cannot be parsed, f2 was not used, and f4 and f5 are not in
// the stack: 120.
TEST(StackNight, HeaderCountsTheExposureOfUsedLightsOnly) {
    StackResult stack = MadeStack(1, 4, 4);
    stack.Frames[2].Used = false;
    std::vector<FrameResult> lights = Lights(6); // f4 and f5 were never given to this stack
    lights[1].ExpTime = "not a number";
    EXPECT_THAT(StackNight::StackHeader(stack, ReferenceLight(), lights), Contains(Pair("EXPTIME", "120")));
    // With f0 and f3 also without a time nothing is left to add up, and the card is left out
    // instead of saying 0.
    lights[0].ExpTime.reset();
    lights[3].ExpTime.reset();
    EXPECT_THAT(Keywords(StackNight::StackHeader(stack, ReferenceLight(), lights)), Not(Contains("EXPTIME")));
}

TEST(StackNight, HeaderOfASuperPixelColourStackDoublesThePixelSize) {
    FrameResult reference = ReferenceLight();
    reference.Plate = Solved();
    const FitsWriter::Cards cards = StackNight::StackHeader(MadeStack(3, 4, 4), reference, {});
    EXPECT_THAT(cards, Contains(Pair("XPIXSZ", "5.8")));
    // The binning stays the camera's: the doubled pixel size already says the super-pixel is twice the size.
    EXPECT_THAT(cards, Contains(Pair("XBINNING", "1")));
    EXPECT_THAT(cards, Contains(Pair("XKGAINR", "1.2346")));
    EXPECT_THAT(cards, Contains(Pair("XKGAINB", "0.5")));
    // The pattern is kept under a keyword of its own, as the three planes are no longer a mosaic
    // that BAYERPAT would describe.
    EXPECT_THAT(cards, Contains(Pair("XKBAYER", "GRBG")));
    EXPECT_THAT(Keywords(cards), Not(Contains("BAYERPAT")));
    EXPECT_THAT(Keywords(cards), Not(Contains("EXPTIME")));
    // The sky solution is that of a picture of half the sensor's size.
    const auto solution = reference.Plate->ToFitsWcsCards(2);
    // The solution's cards must be the last ones and in their own order, because the tail of the
    // list is compared as a block.
    EXPECT_EQ(FitsWriter::Cards(cards.end() - static_cast<std::ptrdiff_t>(solution.size()), cards.end()), solution);

    // A bilinear stack keeps the sensor's resolution, so the pixel size stays 2.9 and the solution
    // is scaled by 1, not 2.
    const FitsWriter::Cards bilinear = StackNight::StackHeader(MadeStack(3, 4, 4, true), reference, {});
    EXPECT_THAT(bilinear, Contains(Pair("XPIXSZ", "2.9")));
    const auto full = reference.Plate->ToFitsWcsCards(1);
    EXPECT_EQ(FitsWriter::Cards(bilinear.end() - static_cast<std::ptrdiff_t>(full.size()), bilinear.end()), full);
}

// Read back without a sky solution, a stack's pixel scale is that of its own pixels: the frame's plane measured at
// 2 x 2 for a super-pixel stack, the sensor's for a full-resolution one (2.9 um at 250 mm: 2.3927 arcsec a pixel).
TEST(StackNight, AStackHeadersPixelScaleCountsTheSuperPixelOnce) {
    // The stack's own header is filled from the cards alone, so the focal length must pass through
    // StackHeader for a scale to be found. Counting the super-pixel twice would give about 9.57
    // instead of 4.7853.
    FrameResult light = ReferenceLight();
    light.Header["FOCALLEN"] = "250";
    FitsImage frame;
    frame.Header = light.Header;
    frame.Header["NAXIS"] = "2";
    const double frameScale = FrameAnalyzer::PixelScale(frame).value_or(0); // of the 2 x 2 plane it is measured on
    EXPECT_DOUBLE_EQ(frameScale, 4.7853);
    for (const bool bilinear : {false, true}) {
        FitsImage stack;
        for (const auto& [keyword, value] : StackNight::StackHeader(MadeStack(3, 4, 4, bilinear), light, {})) {
            stack.Header[keyword] = value;
        }
        stack.Header["NAXIS"] = "3";
        EXPECT_DOUBLE_EQ(FrameAnalyzer::PixelScale(stack).value_or(0), bilinear ? 2.3927 : frameScale)
            << (bilinear ? "full resolution" : "super-pixels");
    }
}

TEST(StackNight, HeaderWithoutASolutionHasNoSkyCards) {
    FrameResult reference = ReferenceLight();
    // A plate that is present but empty must behave like none: testing only whether the optional
    // is set would not be enough.
    reference.Plate = PlateSolution{}; // measured but not solved
    EXPECT_THAT(Keywords(StackNight::StackHeader(MadeStack(1, 4, 4), reference, {})), Not(Contains("CD1_1")));
}

TEST(StackNight, NoRegionCardsWithoutAWellCoveredRegion) {
    // One frame of four is too thin a coverage for a region, and a stack of a single frame gets
    // none even though that frame covers every pixel.
    for (const auto& [used, coverage] : {std::pair{4, std::uint8_t{1}}, std::pair{1, std::uint8_t{1}}}) {
        const FitsWriter::Cards cards = StackNight::StackHeader(MadeStack(1, used, coverage), ReferenceLight(), {});
        EXPECT_THAT(Keywords(cards), Not(Contains("XKCOVX0"))) << used << " frames";
    }
}

// The content is only "x", so names alone decide. In a folder just the frame extensions count and
// subfolders are not entered, while c.txt is accepted when it is named itself.
TEST(StackNight, AFolderGivesItsFrameFilesInNameOrder) {
    testing::TempDir folder;
    for (const char* name : {"b.fits", "a.fit", "c.txt", "truth.json"}) {
        std::ofstream(folder / name) << "x";
    }
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "d.fits") << "x";
    EXPECT_EQ(StackNight::FramesOf({folder.Path(), folder / "c.txt"}),
              (std::vector<std::string>{(folder / "a.fit").string(), (folder / "b.fits").string(),
                                        (folder / "c.txt").string()}));
    // The folder is emptied but must exist again, so that the exception comes from finding no
    // frames and not from a missing path.
    std::filesystem::remove_all(folder.Path());
    std::filesystem::create_directories(folder.Path());
    EXPECT_THAT([&] { StackNight::FramesOf({folder.Path()}); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("No frames to stack.")));
}

} // namespace
} // namespace halvorn
