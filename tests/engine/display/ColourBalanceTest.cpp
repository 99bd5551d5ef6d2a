#include "display/ColourBalance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <span>
#include <tuple>
#include <vector>

namespace halvorn {
namespace {

// A run of samples is balanced in vector lanes with a tail done one by one: every sample, empty ones (NaN, 0 and -0)
// included, must come out as Apply gives it after the fill, for colour and mono stacks and any run length.
TEST(ColourBalance, ARowIsBalancedAsEachSampleIs) {
    constexpr int Width = 4, Height = 1;
    const std::vector<float> plane(Width * Height, 1.0f);
    const std::vector<std::span<const float>> three(3, plane), one(1, plane);
    const std::vector<double> gains{1.7, 1.0, 0.83}, skies{310.25, 402.5, 279.125};
    const ColourBalance colour(three, Width, Height, gains, skies);
    const ColourBalance mono(one, Width, Height, std::vector<double>{1.0}, std::vector<double>{400.0});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values;
    for (int i = 0; i < 37; ++i) {
        values.push_back(i % 7 == 3 ? nan : i % 11 == 5 ? 0.0f : i == 20 ? -0.0f : 290.0f + 13.37f * i);
    }
    const float fill = 333.5f;
    for (const auto& [name, balance, channels] : {std::tuple{"colour", &colour, 3}, std::tuple{"mono", &mono, 1}}) {
        for (std::size_t channel = 0; channel < static_cast<std::size_t>(channels); ++channel) {
            for (std::size_t length = 0; length <= values.size(); ++length) {
                std::vector<float> out(length, -1.0f);
                balance->ApplyRow(channel, std::span(values).first(length), fill, out);
                for (std::size_t i = 0; i < length; ++i) {
                    const float filled = values[i] != values[i] || values[i] == 0 ? fill : values[i];
                    const float expected = balance->Apply(channel, filled);
                    EXPECT_EQ(0, std::memcmp(&out[i], &expected, sizeof(float)))
                        << name << " channel " << channel << " length " << length << " sample " << i;
                }
            }
        }
    }
}

} // namespace
} // namespace halvorn
