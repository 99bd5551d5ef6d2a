/*
 * Runs hvtool's preview and histogram commands on generated frames and compares their JSON records
 * with numbers worked out from the frame's size and sky level. StarField supplies the settings,
 * MakeSyntheticFrame and WriteSyntheticFits make the input file, and RunJson runs a command that
 * is expected to succeed. Calls that should fail go to RunProcess directly, because there the exit
 * code and error text are the result. PNG sizes are also read from the written file, so a correct
 * record with a wrong picture still fails.
 */
#include "support/FitsFixture.h"
#include "support/PngHeader.h"
#include "support/Process.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using namespace halvorn::testing;

// Twenty stars on a sky of 900, with a fixed seed so that each run sees the same frame. The stars
// keep 25 pixels from each other and 15 from the edge at a width of 4, which lets a test demand
// that the detector finds exactly the generated number. The tests below rely on the 900 when they
// check the sky level.
SyntheticFrameSettings StarField(int width, int height) {
    SyntheticFrameSettings settings{.Width = width,
                                    .Height = height,
                                    .Seed = 3,
                                    .SkyLevel = 900,
                                    .ReadNoise = 8,
                                    .ClipLevel = 65535,
                                    .RoundToIntegers = true};
    settings.Stars = RandomStarField({.Count = 20,
                                      .Width = width,
                                      .Height = height,
                                      .Margin = 15,
                                      .MinSeparation = 25,
                                      .MinFlux = 30000,
                                      .MaxFlux = 300000,
                                      .Fwhm = 4,
                                      .Seed = 3});
    return settings;
}

// Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
// After a failed run the parse still happens, and output that is not JSON throws, which also fails
// the test.
nlohmann::json RunJson(const std::vector<std::string>& arguments) {
    const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
    EXPECT_EQ(result.ExitCode, 0) << result.Errors;
    return nlohmann::json::parse(result.Output);
}

TEST(PreviewCommand, WritesTheStretchedFrameAsAPng) {
    TempDir folder;
    const auto frame = MakeSyntheticFrame(StarField(700, 500));
    const auto input = folder / "light.fits";
    WriteSyntheticFits(input, frame.Image, FitsSamples::UnsignedShort);
    const auto output = folder / "light.png";

    const auto result = RunJson({"preview", input.string(), output.string(), "--width", "300"});
    EXPECT_EQ(result["FrameWidth"], 700);
    // 700 / 2 = 350 is still wider than the 300 asked for, so the bin is 3: 700 / 3 gives 233 and
    // 500 / 3 gives 166, with the remainder dropped.
    EXPECT_EQ(result["Width"], 233);
    EXPECT_EQ(result["Height"], 166);
    EXPECT_EQ(result["Bin"], 3);
    EXPECT_EQ(result["Colour"], false);
    EXPECT_EQ(result["Stars"], 0);
    // The curve's median is a fraction of its maximum; their product is back in the frame's own
    // units and must land on the sky level of 900.
    EXPECT_NEAR(result["Curve"]["Median"].get<double>() * result["Curve"]["Maximum"].get<double>(), 900, 5);
    const auto header = ReadPngHeader(output);
    EXPECT_EQ(header.Width, 233u);
    EXPECT_EQ(header.Height, 166u);
    // A mono frame is reported as not in colour, yet its PNG has three channels.
    EXPECT_EQ(header.ColourType, 2); // RGB
    // A leftover .part file would mean that the temporary output was not renamed or removed.
    EXPECT_FALSE(std::filesystem::exists(folder / "light.png.part"));

    // The default width is the main viewer's 1600 pixels: this frame is narrower and shows at full size.
    const auto full = RunJson({"preview", input.string(), output.string()});
    EXPECT_EQ(full["Width"], 700);
    EXPECT_EQ(ReadPngHeader(output).Width, 700u);
}

TEST(PreviewCommand, MarksTheDetectedStarsWhenAsked) {
    TempDir folder;
    const auto frame = MakeSyntheticFrame(StarField(600, 400));
    const auto input = folder / "light.fits";
    WriteSyntheticFits(input, frame.Image, FitsSamples::UnsignedShort);
    const auto plain = folder / "plain.png";
    const auto marked = folder / "marked.png";
    RunJson({"preview", input.string(), plain.string()});
    const auto result = RunJson({"preview", input.string(), marked.string(), "--stars"});
    // The detector must find as many stars as were generated, neither missing one nor taking noise
    // for one.
    EXPECT_EQ(result["Stars"], frame.Stars.size());
    // Both runs share the input and the default width, so a difference in the bytes comes from the
    // star marks.
    EXPECT_NE(ReadBytes(plain), ReadBytes(marked));
}

TEST(PreviewCommand, RendersMosaicsAndCubesInColour) {
    TempDir folder;
    auto settings = StarField(800, 600);
    settings.Bayer = SyntheticBayer{.Pattern = "GRBG", .GainRed = 0.6, .GainBlue = 0.8};
    const auto mosaic = MakeSyntheticFrame(settings);
    const auto bayerPath = folder / "bayer.fit";
    WriteSyntheticFits(bayerPath, mosaic.Image, FitsSamples::UnsignedShort);
    const auto bayer = RunJson({"preview", bayerPath.string(), (folder / "bayer.png").string()});
    // The 800 x 600 mosaic is already narrower than the default width; the halving comes from
    // turning each 2 x 2 cell into one colour pixel.
    EXPECT_EQ(bayer["Width"], 400);
    EXPECT_EQ(bayer["Height"], 300);
    EXPECT_EQ(bayer["Colour"], true);

    // A 3-plane cube of 40 x 30 pixels.
    std::vector<double> samples(40 * 30 * 3);
    // The samples count up from 100 to 3699, so the three planes cover different ranges: 100 to
    // 1299, 1300 to 2499 and 2500 to 3699.
    std::iota(samples.begin(), samples.end(), 100.0);
    const auto cubePath = folder / "cube.fits";
    WriteBytes(cubePath, FitsFile(-32, {40, 30, 3}, samples));
    const auto cube = RunJson({"preview", cubePath.string(), (folder / "cube.png").string(), "--width", "20"});
    // 40 columns into 20 is a bin of 2, which takes the 30 rows to 15.
    EXPECT_EQ(cube["Width"], 20);
    EXPECT_EQ(cube["Height"], 15);
    EXPECT_EQ(cube["Colour"], true);
}

TEST(PreviewCommand, WrongArgumentsAndUnreadableFilesFailWithoutOutput) {
    TempDir folder;
    const auto output = folder / "out.png";
    const auto usage = RunProcess(HVTOOL_PATH, {"preview", "only-one.fits"});
    EXPECT_EQ(usage.ExitCode, 1);
    EXPECT_EQ(usage.Errors, "usage: hvtool preview FILE OUT.png [--stars] [--width N]\n");

    // A readable input, so that the refusals below can only come from the arguments.
    const auto frame = MakeSyntheticFrame({.Width = 50, .Height = 40});
    const auto input = folder / "small.fits";
    WriteSyntheticFits(input, frame.Image, FitsSamples::Float);
    // Zero, a negative number, a word and a fraction: each must be refused as a whole, so "1.5"
    // may not be read as 1.
    for (const std::string width : {"0", "-3", "wide", "1.5"}) {
        const auto bad = RunProcess(HVTOOL_PATH, {"preview", input.string(), output.string(), "--width", width});
        EXPECT_EQ(bad.ExitCode, 1) << width;
        EXPECT_EQ(bad.Errors, "--width needs a whole number of pixels, at least 1\n") << width;
    }
    // The option stands last with no value after it, which must give the same message as a bad
    // value.
    const auto noWidth = RunProcess(HVTOOL_PATH, {"preview", input.string(), output.string(), "--width"});
    EXPECT_EQ(noWidth.Errors, "--width needs a whole number of pixels, at least 1\n");
    const auto unknown = RunProcess(HVTOOL_PATH, {"preview", input.string(), output.string(), "--fast"});
    EXPECT_EQ(unknown.ExitCode, 1);
    EXPECT_EQ(unknown.Errors, "unknown option --fast; usage: hvtool preview FILE OUT.png [--stars] [--width N]\n");

    const auto missing = RunProcess(HVTOOL_PATH, {"preview", (folder / "absent.fits").string(), output.string()});
    EXPECT_EQ(missing.ExitCode, 1);
    // Only the file's name is looked for, which leaves the rest of the message free to change.
    EXPECT_NE(missing.Errors.find("absent.fits"), std::string::npos) << missing.Errors;

    const auto unwritable =
        RunProcess(HVTOOL_PATH, {"preview", input.string(), (folder / "no-such-folder" / "out.png").string()});
    EXPECT_EQ(unwritable.ExitCode, 1);
    EXPECT_NE(unwritable.Errors.find("Could not write"), std::string::npos) << unwritable.Errors;
    // The failing calls above that got this path share it, so one check at the end covers them
    // together.
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST(HistogramCommand, PrintsTheDisplayHistogramRecord) {
    TempDir folder;
    const auto frame = MakeSyntheticFrame(StarField(500, 300));
    const auto input = folder / "light.fits";
    WriteSyntheticFits(input, frame.Image, FitsSamples::UnsignedShort);
    const auto result = RunJson({"histogram", input.string()});

    ASSERT_EQ(result["Linear"].size(), 256u);
    ASSERT_EQ(result["Stretched"].size(), 256u);
    // Adds up the bins. Each of the 500 * 300 = 150000 pixels must be counted once, so a sum below
    // that means that samples outside the range were dropped instead of going into an end bin.
    const auto total = [](const nlohmann::json& counts) {
        long sum = 0;
        for (const auto& count : counts) {
            sum += count.get<long>();
        }
        return sum;
    };
    EXPECT_EQ(total(result["Linear"]), 500 * 300);
    EXPECT_EQ(total(result["Stretched"]), 500 * 300);
    EXPECT_EQ(result["Samples"], 500 * 300);
    // A mono frame has no separate histograms per colour.
    EXPECT_TRUE(result["Channels"].is_null());
    EXPECT_EQ(result["IsPicture"], false);
    EXPECT_EQ(result["Low"], 0.0);
    EXPECT_NEAR(result["Sky"].get<double>(), 900, 3);
    const double black = result["BlackMark"].get<double>();
    const double sky = result["SkyMark"].get<double>();
    const double white = result["WhiteMark"].get<double>();
    // The marks' exact places depend on the stretch, so only their order is fixed: black left of
    // the sky, the sky left of white.
    EXPECT_LT(black, sky);
    EXPECT_LT(sky, white);
    EXPECT_LT(result["MidMark"].get<double>(), white);

    const auto usage = RunProcess(HVTOOL_PATH, {"histogram"});
    EXPECT_EQ(usage.ExitCode, 1);
    EXPECT_EQ(usage.Errors, "usage: hvtool histogram FILE\n");
}

} // namespace
} // namespace halvorn
