/*
 * Checks two decisions: which frame the others are registered to, and whether enough frames failed
 * to align to make stacking again worthwhile. For the first, the short Light records of each table
 * row become FrameResult values, which go to StackReference::Choose with the star floor and the
 * indexes already tried. The second is asked of StackResult values that a helper builds with a
 * given number of unaligned frames.
 */
#include "workflow/StackReference.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr int Floor = 12; // the registration's matched stars

// Rows fill these fields by position: {true, 1, 60} is a measured frame with FWHM 1 and 60 stars.
// Reordering the fields would change what the table says.
struct Light {
    bool Measured = true;
    double Fwhm = 2;
    int Stars = 100;
    double Ellipticity = 0;
};

struct ReferenceCase {
    std::string Name;
    std::vector<Light> Lights;
    std::optional<int> Expected;
    // Indexes into Lights that must not be chosen again.
    std::vector<int> Tried{};
};

void PrintTo(const ReferenceCase& test, std::ostream* out) {
    *out << test.Name;
}

class StackReferenceChoice : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(StackReferenceChoice, ChoosesAFrameTheOthersCanRegisterTo) {
    const ReferenceCase& test = GetParam();
    std::vector<FrameResult> lights;
    for (const Light& given : test.Lights) {
        FrameResult light;
        light.Measured = given.Measured;
        light.MedianFwhm = given.Fwhm;
        light.NStars = given.Stars;
        light.CoherentEllip = given.Ellipticity;
        lights.push_back(light);
    }
    EXPECT_EQ(StackReference::Choose(lights, Floor, test.Tried), test.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackReferenceChoice,
    ::testing::Values(
        ReferenceCase{"none measured", {{false, 3}, {false, 2}}, 0},
        ReferenceCase{"none measured, first tried", {{false, 3}, {false, 2}}, std::nullopt, {0}},
        ReferenceCase{"sharpest", {{true, 3}, {true, 2}, {true, 2.5}}, 1},
        ReferenceCase{"tie goes to the earlier", {{true, 3}, {true, 2}, {true, 2}}, 1},
        ReferenceCase{"too few stars against the median", {{true, 3}, {true, 1, 60}, {true, 3.5}}, 0},
        ReferenceCase{"elongated counts blunter", {{true, 2.2}, {true, 2, 100, 0.4}}, 0},
        ReferenceCase{"ellipticity capped at 0.9", {{true, 3.6}, {true, 2, 100, 5}}, 0},
        ReferenceCase{"no FWHM skipped", {{true, 0}, {true, 3}}, 1},
        // A sparse field: the sharpest frame has only the registration's floor of stars, which every other frame
        // would have to match in full; the sharpest of those with the most stars is chosen.
        ReferenceCase{"sparse field wants the most stars",
                      {{true, 1.53, 16}, {true, 1.33, 12}, {true, 1.39, 16}, {true, 1.34, 15}, {true, 1.6, 14}},
                      2},
        // One frame with stray detections does not set the bar: the upper tenth of ten frames is the ninth.
        ReferenceCase{"one frame of stray detections",
                      {{true, 2.0, 14},
                       {true, 1.9, 14},
                       {true, 1.8, 15},
                       {true, 1.7, 15},
                       {true, 1.6, 15},
                       {true, 1.5, 15},
                       {true, 1.4, 15},
                       {true, 1.3, 15},
                       {true, 1.2, 15},
                       {true, 3.0, 60}},
                      8},
        ReferenceCase{"rich field keeps the sharpest", {{true, 2.0, 300}, {true, 1.5, 250}, {true, 1.8, 320}}, 1},
        ReferenceCase{"the next choice passes over the first", {{true, 3}, {true, 2}, {true, 2.5}}, 2, {1}},
        ReferenceCase{"nothing left to try", {{true, 3}, {true, 2}}, std::nullopt, {0, 1}}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) {
        // gtest takes only letters, digits and underscores here, so "ellipticity capped at 0.9"
        // becomes ellipticity_capped_at_0_9. Names must still differ after this.
        std::string name;
        for (const char c : info.param.Name) {
            name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
        }
        return name;
    });

// WithUnaligned(29, 2) leaves frames 0 and 1 unaligned, 2 to 27 used and 28 dropped for its
// brightness.
StackResult WithUnaligned(int frames, int unaligned) {
    StackResult result;
    for (int i = 0; i < frames; ++i) {
        StackFrameInfo frame{.Path = "f" + std::to_string(i), .Used = i >= unaligned};
        if (i < unaligned) {
            frame.Reason = "could not be aligned to the reference (too few matching stars)";
            frame.NotAligned = true;
        }
        result.Frames.push_back(frame);
    }
    // A frame left out for another reason does not count.
    if (frames > unaligned) {
        result.Frames.back().Used = false;
        result.Frames.back().Reason = "its stars are 0.2x the reference's brightness - cloud or a different exposure";
    }
    return result;
}

// Neither share nor count decides alone: 2 of 29 (6.9 %) is a larger share than 8 of 150 (5.3 %)
// yet is tolerated, and 7 of 150 are more frames than 3 of 29 yet are tolerated too.
TEST(StackReference, AFewUnalignedFramesAreNoReasonToStackAgain) {
    EXPECT_EQ(StackReference::Unaligned(WithUnaligned(29, 21)), 21);
    EXPECT_TRUE(StackReference::TooManyUnaligned(WithUnaligned(29, 21)));
    EXPECT_TRUE(StackReference::TooManyUnaligned(WithUnaligned(29, 3)));
    EXPECT_FALSE(StackReference::TooManyUnaligned(WithUnaligned(29, 2)));
    EXPECT_FALSE(StackReference::TooManyUnaligned(WithUnaligned(150, 7)));
    EXPECT_TRUE(StackReference::TooManyUnaligned(WithUnaligned(150, 8)));

    // Six of these ten frames end up unused, 0 to 4 here and the last one from the helper, but
    // none for its alignment.
    StackResult dimmed = WithUnaligned(10, 0);
    for (int i = 0; i < 5; ++i) {
        dimmed.Frames[static_cast<std::size_t>(i)].Used = false;
        dimmed.Frames[static_cast<std::size_t>(i)].Reason = "its stars are 0.1x the reference's brightness";
    }
    EXPECT_EQ(StackReference::Unaligned(dimmed), 0);
}

} // namespace
} // namespace halvorn
