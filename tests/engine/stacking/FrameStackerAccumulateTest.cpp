#include "stacking/FrameStacker.h"
#include "stacking/processor/Integration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace halvorn {
namespace {

constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();
constexpr float Floor = 0.1f;
constexpr float KappaLow = 2.5f;
constexpr float KappaHigh = 2.2f;

// The running sums of a small stack whose pixels all see the same frames, each frame one value (NaN: no value), at
// weight 1. The band covers pixels 3 ... 15 of 20: eight pixels a time and five left over, which must all agree.
class RunningSums {
public:
    static constexpr int Pixels = 20;
    static constexpr int First = 3;
    static constexpr int Count = 13;

    explicit RunningSums(int planes)
        : m_weightSum(Pixels, 0), m_sums(planes, std::vector<float>(Pixels, 0)),
          m_spreads(planes, std::vector<float>(Pixels, 0)), m_weightSums2(planes, std::vector<float>(Pixels, 0)),
          m_sums2(planes, std::vector<float>(Pixels, 0)), m_coverage(Pixels, 0) {}

    void FirstPass(const std::vector<float>& frames) {
        for (const float value : frames) {
            const Band band(m_sums.size(), value);
            processor::Accumulate({.Planes = band.Views, .First = First, .Count = Count, .Weight = 1.0}, Floor,
                                  {.WeightSum = m_weightSum,
                                   .Sums = Writable(m_sums),
                                   .Spreads = Writable(m_spreads),
                                   .Coverage = m_coverage});
        }
    }

    // Gives the values rejected.
    std::int64_t SecondPass(const std::vector<float>& frames) {
        std::int64_t rejected = 0;
        for (const float value : frames) {
            const Band band(m_sums.size(), value);
            rejected +=
                processor::AccumulateLeaveOneOut({.Planes = band.Views, .First = First, .Count = Count, .Weight = 1.0},
                                                 {.WeightSum = m_weightSum,
                                                  .Sums = Readable(m_sums),
                                                  .Spreads = Readable(m_spreads),
                                                  .Coverage = m_coverage,
                                                  .WeightSums2 = Writable(m_weightSums2),
                                                  .Sums2 = Writable(m_sums2)},
                                                 {.KappaLow = KappaLow, .KappaHigh = KappaHigh, .NoiseFloor = Floor});
        }
        return rejected;
    }

    // The first pass's mean and the second pass's, of plane k at pixel p.
    float Mean(std::size_t k, int p) const { return m_sums[k][p] / m_weightSum[p]; }
    float FinalMean(std::size_t k, int p) const { return m_sums2[k][p] / m_weightSums2[k][p]; }
    int Coverage(int p) const { return m_coverage[p]; }

    // Whether every pixel of the band holds the same sums, bit for bit, and the pixels around it none.
    bool SameEverywhere() const {
        const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; };
        for (int p = 0; p < Pixels; ++p) {
            const bool inside = p >= First && p < First + Count;
            if (!inside && (m_weightSum[p] != 0 || m_coverage[p] != 0)) {
                return false;
            }
            if (!inside) {
                continue;
            }
            bool agree = same(m_weightSum[p], m_weightSum[First]) && m_coverage[p] == m_coverage[First];
            for (std::size_t k = 0; k < m_sums.size(); ++k) {
                for (const auto* plane : {&m_sums, &m_spreads, &m_weightSums2, &m_sums2}) {
                    agree = agree && same((*plane)[k][p], (*plane)[k][First]);
                }
            }
            if (!agree) {
                return false;
            }
        }
        return true;
    }

private:
    struct Band {
        std::vector<std::vector<float>> Planes;
        std::vector<std::span<const float>> Views;
        Band(std::size_t planes, float value) : Planes(planes, std::vector<float>(Count, value)) {
            Views.assign(Planes.begin(), Planes.end());
        }
    };
    static std::vector<std::span<float>> Writable(std::vector<std::vector<float>>& planes) {
        return {planes.begin(), planes.end()};
    }
    static std::vector<std::span<const float>> Readable(const std::vector<std::vector<float>>& planes) {
        return {planes.begin(), planes.end()};
    }

    std::vector<float> m_weightSum;
    std::vector<std::vector<float>> m_sums;
    std::vector<std::vector<float>> m_spreads;
    std::vector<std::vector<float>> m_weightSums2;
    std::vector<std::vector<float>> m_sums2;
    std::vector<std::uint8_t> m_coverage;
};

struct SumsCase {
    std::string Name;
    std::vector<float> Frames;
    int Coverage;
    float FirstPassMean;
    int RejectedPerPixel;
    float SecondPassMean;
};

class RunningSumsCases : public ::testing::TestWithParam<std::tuple<SumsCase, int>> {};

TEST_P(RunningSumsCases, ClipAndRejectAsTheirRulesSay) {
    const auto& [c, planes] = GetParam();
    RunningSums sums(planes);
    sums.FirstPass(c.Frames);
    const std::int64_t rejected = sums.SecondPass(c.Frames);
    EXPECT_TRUE(sums.SameEverywhere());
    EXPECT_EQ(sums.Coverage(RunningSums::First), c.Coverage);
    EXPECT_EQ(rejected, std::int64_t{c.RejectedPerPixel} * RunningSums::Count * planes);
    for (std::size_t k = 0; k < static_cast<std::size_t>(planes); ++k) {
        EXPECT_NEAR(sums.Mean(k, RunningSums::First), c.FirstPassMean, 1e-4);
        EXPECT_NEAR(sums.FinalMean(k, RunningSums::First), c.SecondPassMean, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrameStacker, RunningSumsCases,
    ::testing::Combine(
        ::testing::Values(
            // The second frame is clipped only by 6 x (0.12 x 100 + 3 x 0.1) of the first; two frames are never
            // judged in the second pass.
            SumsCase{"TheSecondFrameIsClippedOnlyByTheMeansShare", {100, 1000}, 2, 136.9f, 0, 550},
            // 30 after five frames of mean 10 and spread sqrt(2): the first pass clips it to 6 x (0.12 x 10 + 0.3)
            // above the mean, as that exceeds the spread; the second leaves it out and keeps the other five.
            SumsCase{"AnOutlierAmongSixIsLeftOut", {10, 12, 8, 11, 9, 30}, 6, 11.5f, 1, 10},
            // Three frames are clipped in the first pass (30 to 11 + 6 x 1.62) but never judged in the second.
            SumsCase{"ThreeFramesAreNeverJudged", {10, 12, 30}, 3, 14.24f, 0, 52.0f / 3},
            SumsCase{"AQuietPixelKeepsEveryFrame", {10, 12, 8, 11, 9}, 5, 10, 0, 10},
            SumsCase{"FramesWithoutAValueAreSkipped", {10, NoValue, 12, NoValue, 8, 11, 9}, 5, 10, 0, 10}),
        ::testing::Values(1, 3)),
    [](const auto& info) { return std::get<0>(info.param).Name + (std::get<1>(info.param) == 1 ? "Mono" : "Colour"); });

} // namespace
} // namespace halvorn
