// hvtool balance held to a numpy reading of how a stack file is balanced for the editor: the sky of each plane from
// every k-th non-zero finite sample, missing samples filled with it, the colour planes scaled by the stacker's gains
// about their sky and lifted to the green sky.
#include "support/Process.h"
#include "support/TempDir.h"

#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <random>

namespace halvorn {
namespace {

using namespace halvorn::testing;
using Json = nlohmann::json;

// The reference side: it reads the stack named by the first argument, saves the balanced planes to
// the second and prints sky levels and gains as JSON. A two-dimensional image gets a leading axis,
// so mono and colour share one loop. The sky is the upper median, the sorted sample at len // 2,
// or 0 when no sample is left. A gain card that is absent, unreadable, zero or negative counts as
// 1.
constexpr auto NumpyBalance = R"PY(
import json
import sys
import numpy as np
from astropy.io import fits
with fits.open(sys.argv[1]) as hdus:
    data = hdus[0].data.astype(np.float64)
    header = hdus[0].header
planes = data if data.ndim == 3 else data[np.newaxis]
def sky_of(plane):
    flat = plane.ravel()
    step = len(flat) // 200000
    step = 1 if step < 2 else step
    sample = flat[::step]
    sample = np.sort(sample[np.isfinite(sample) & (sample != 0)].astype(np.float32))
    return float(sample[len(sample) // 2]) if len(sample) else 0.0
sky = [sky_of(p) for p in planes]
gains = []
out = []
for c, plane in enumerate(planes):
    gain = 1.0
    if len(planes) == 3:
        value = header.get(('XKGAINR', 'XKGAING', 'XKGAINB')[c])
        try:
            gain = float(value) if value is not None and float(value) > 0 else 1.0
        except ValueError:
            gain = 1.0
    gains.append(gain)
    filled = np.where(np.isfinite(plane) & (plane != 0), plane, np.float32(sky[c])).astype(np.float32)
    if len(planes) == 3:
        filled = ((filled.astype(np.float64) - sky[c]) * gain + sky[1]).astype(np.float32)
    out.append(filled)
np.save(sys.argv[2], np.array(out, dtype=np.float32))
print(json.dumps({"Sky": sky, "Gains": gains}))
)PY";

// Prints the largest absolute difference between the written planes and the reference, or -1 when
// the shapes differ, which no real difference can be. A NaN left in the output carries through
// np.max and is printed as nan, which fails both comparisons in the test.
constexpr auto ReadBalanced = R"PY(
import sys
import numpy as np
from astropy.io import fits
with fits.open(sys.argv[1]) as hdus:
    data = hdus[0].data.astype(np.float32)
mine = data if data.ndim == 3 else data[np.newaxis]
theirs = np.load(sys.argv[2])
print(float(np.max(np.abs(mine - theirs))) if mine.shape == theirs.shape else -1)
)PY";

// One input of the parameterised test. Name becomes part of the test's name, so it must be unique
// and hold no spaces or punctuation; Cards go into the stack's header.
struct BalanceCase {
    const char* Name;
    int Planes;
    FitsWriter::Cards Cards;
};

class BalanceCommand : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceCommand, WritesThePlanesAsANumpyReadingBalancesThem) {
    TempDir folder;
    constexpr int Width = 640;
    constexpr int Height = 700; // 448,000 samples: every second one counts into the sky
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 5.0f);
    std::vector<std::vector<float>> planes(GetParam().Planes, std::vector<float>(Width * Height));
    for (std::size_t c = 0; c < planes.size(); ++c) {
        for (std::size_t i = 0; i < planes[c].size(); ++i) {
            // Levels near 100, 200 and 300 give each plane its own sky, so a skipped lift to green
            // shows. With a gain of 1.8, a red sample of 110 over a sky of 100 becomes (110 - 100)
            // * 1.8 + 200 = 218.
            planes[c][i] = 100.0f * static_cast<float>(c + 1) + noise(random);
        }
        // Stacking borders and dead samples, which the balancing fills with the plane's sky.
        for (int x = 0; x < Width; ++x) {
            // Half of the row's 640 zeros fall on sampled even positions and must be dropped from
            // the sky: 224,000 - 320 leaves 223,680 samples.
            planes[c][x] = 0.0f;
        }
        // Position 3203 is odd while the sky takes even positions, so this NaN tests the filling,
        // not the sampling.
        planes[c][Width * 5 + 3] = NAN;
    }
    const auto stack = folder / "stack.fits";
    const std::vector<std::span<const float>> views(planes.begin(), planes.end());
    FitsWriter::WritePlanes(stack, views, Width, Height, &GetParam().Cards);

    const auto expected = folder / "expected.npy";
    const ProcessResult numpy = RunPython(NumpyBalance, {stack.string(), expected.string()});
    ASSERT_EQ(numpy.ExitCode, 0) << numpy.Errors;
    const Json reference = Json::parse(numpy.Output);

    const auto output = folder / "balanced.fits";
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"balance", stack.string(), output.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const Json json = Json::parse(run.Output);
    EXPECT_EQ(json["Width"], Width);
    EXPECT_EQ(json["Height"], Height);
    EXPECT_EQ(json["Planes"], GetParam().Planes);
    EXPECT_EQ(json["Debayered"], false);
    EXPECT_TRUE(json["Stars"].is_null());
    // Has to stop the test on a mismatch: the loop indexes both arrays, and reading a const JSON
    // array past its end is undefined.
    ASSERT_EQ(json["Sky"].size(), reference["Sky"].size());
    for (std::size_t c = 0; c < json["Sky"].size(); ++c) {
        EXPECT_NEAR(json["Sky"][c].get<double>(), reference["Sky"][c].get<double>(), 1e-4) << c;
        EXPECT_DOUBLE_EQ(json["Gains"][c].get<double>(), reference["Gains"][c].get<double>()) << c;
    }
    const ProcessResult compared = RunPython(ReadBalanced, {output.string(), expected.string()});
    ASSERT_EQ(compared.ExitCode, 0) << compared.Errors;
    const double difference = std::stod(compared.Output);
    EXPECT_GE(difference, 0.0) << "the planes differ in shape";
    EXPECT_LT(difference, 1e-3);
}

// Green has no card, so its gain stays 1. The second case expects 0 and -2 to count as 1; the mono
// case expects its gain of 3 to be ignored, as gains apply to three planes only.
INSTANTIATE_TEST_SUITE_P(Cases, BalanceCommand,
                         ::testing::Values(BalanceCase{"Colour", 3, {{"XKGAINR", "1.8"}, {"XKGAINB", "0.7"}}},
                                           BalanceCase{"ColourWithBadGains", 3, {{"XKGAINR", "0"}, {"XKGAINB", "-2"}}},
                                           BalanceCase{"Mono", 1, {{"XKGAINR", "3"}}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The stars file is found by name alone, from m94_starless to m94_stars in the same folder. After
// a good run no .part file may remain beside the output.
TEST(BalanceCommandFile, NamesTheCompanionStarsFileAndRefusesBadInput) {
    TempDir folder;
    const std::vector<float> plane(16, 5.0f);
    const std::vector<std::span<const float>> views{plane};
    FitsWriter::WritePlanes(folder / "m94_starless.fits", views, 4, 4);
    FitsWriter::WritePlanes(folder / "m94_stars.fits", views, 4, 4);
    const auto output = folder / "out.fits";
    const ProcessResult run = RunProcess(HVTOOL_PATH, {"balance", (folder / "m94_starless.fits").string(), output.string()});
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(Json::parse(run.Output)["Stars"], (folder / "m94_stars.fits").string());
    EXPECT_FALSE(std::filesystem::exists(output.string() + ".part"));

    const ProcessResult usage = RunProcess(HVTOOL_PATH, {"balance", output.string()});
    EXPECT_EQ(usage.ExitCode, 1);
    EXPECT_NE(usage.Errors.find("usage: hvtool balance FILE OUT.fits"), std::string::npos);
    const ProcessResult missing = RunProcess(HVTOOL_PATH, {"balance", (folder / "none.fits").string(), output.string()});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Errors.find("none.fits"), std::string::npos) << missing.Errors;
}

} // namespace
} // namespace halvorn
