#include "BothBackEnds.h"

#include "gpu/Stage3GpuWarper.h"
#include "gpu/Stream.h"
#include "stacking/Resampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

constexpr int Size = 27;
constexpr float Limit = 40.0f;

class Stage3GpuWarperTest : public BothBackEnds {};

std::vector<float> Field() {
    std::vector<float> values(Size * Size);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Uneven values with a bright pixel now and then, so that the ringing guard is met as well.
        values[i] = static_cast<float>((i * 2654435761U) % 1000) * 0.37f + (i % 29 == 0 ? 5000.0f : 0.0f);
    }
    return values;
}

int SaturatedFloor(float position) {
    if (std::isnan(position)) {
        return 0;
    }
    const float down = std::floor(position);
    if (down >= 2147483647.0f) {
        return std::numeric_limits<int>::max();
    }
    if (down <= -2147483648.0f) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(down);
}

int Phase(double fraction) {
    const float rounded = std::rint(static_cast<float>(fraction * 1024.0));
    return static_cast<int>(std::fmin(std::fmax(rounded, 0.0f), 1024.0f));
}

// The Lanczos warp as the rule states it, with the library's floor and rint.
std::vector<float> LanczosByTheRule(const std::vector<float>& input, const kernels::SimilarityTransform& t) {
    const auto table = Stage3GpuWarper::BuildNormalizedLanczos3Table();
    std::vector<float> output(input.size());
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const double sx = t.Ar * x + (t.Sx - t.Ai) * y + t.Br;
            const double sy = t.Ai * x + (t.Ar + t.Sy) * y + t.Bi;
            const int ix = SaturatedFloor(static_cast<float>(sx));
            const int iy = SaturatedFloor(static_cast<float>(sy));
            float& out = output[static_cast<std::size_t>(y * Size + x)];
            if (std::isnan(sx) || std::isnan(sy) || ix < 2 || iy < 2 || ix >= Size - 3 || iy >= Size - 3) {
                out = std::numeric_limits<float>::quiet_NaN();
                continue;
            }
            const double fx = sx - ix;
            const double fy = sy - iy;
            const float* wx = table.data() + Phase(fx) * 6;
            const float* wy = table.data() + Phase(fy) * 6;
            const auto at = [&](int col, int row) { return input[static_cast<std::size_t>(row * Size + col)]; };
            float value = 0.0f;
            for (int i = 0; i < 6; ++i) {
                float row = 0.0f;
                for (int k = 0; k < 6; ++k) {
                    row += wx[k] * at(ix - 2 + k, iy - 2 + i);
                }
                value += wy[i] * row;
            }
            const float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
            const float floor = value + Limit;
            if (a > floor && b > floor && c > floor && d > floor) {
                const float top = a + (b - a) * static_cast<float>(fx);
                const float bottom = c + (d - c) * static_cast<float>(fx);
                value = top + (bottom - top) * static_cast<float>(fy);
            }
            out = value;
        }
    }
    return output;
}

struct WarpCase {
    std::string Name;
    kernels::SimilarityTransform Source;
};

// Fractions whose phase lies exactly halfway between two table rows (3.5, 4.5 and 1023.5 / 1024 go to the even
// row), a fraction just below zero that the float position rounds up to a whole pixel, turned and stretched maps
// (whose runs of output pixels cross source rows, walking the source leftwards when turned nearly half round),
// and positions far off the frame or not a number, which must give NaN and not fail.
const std::vector<WarpCase> Cases = {
    {"HalfPixel", {1, 0, 0.5, 0, 0, 0}},
    {"PhaseHalfwayUp", {1, 0, 3.5 / 1024, 4.5 / 1024, 0, 0}},
    {"PhaseHalfwayToTheLastRow", {1, 0, 1023.5 / 1024, -1 + 5.5 / 1024, 0, 0}},
    {"JustBelowAWholePixel", {1, 0, -1e-9, 2 - 1e-10, 0, 0}},
    {"TurnedAndStretched", {0.9998, 0.0175, 3.25, -2.5, 0.001, -0.0005}},
    {"HalfTurn", {-1, 0, Size - 1.25, Size - 0.5, 0, 0}},
    {"TurnedSixDegrees", {0.995, 0.1, 1.25, -1, 0, 0}},
    {"NearlyHalfTurn", {-0.995, 0.1, Size - 1.25, Size - 4.5, 0, 0}},
    {"FarOff", {1, 0, 1e12, -1e12, 0, 0}},
    {"FarBeyondTheIntegers", {1e30, 0, 0, 0, 0, 0}},
    {"NotANumber", {1, 0, std::numeric_limits<double>::quiet_NaN(), 0, 0, 0}},
    {"InfiniteScale", {std::numeric_limits<double>::infinity(), 0, 0, 0, 0, 0}},
};

// Warps the field by each case on every back end: `check` gets the case, the device's name and the warped plane.
template <class Check>
void WarpEveryCase(Accelerator* processor, Accelerator* openCl, bool bicubic, float limit, const Check& check) {
    const auto input = Field();
    for (Accelerator* device : {processor, openCl}) {
        if (device == nullptr) {
            continue;
        }
        auto& stream = device->DefaultStream();
        const auto source = device->AllocateOf<float>(input.size());
        const auto target = device->AllocateOf<float>(input.size());
        stream.Upload(std::span<const float>(input), source.View());
        const Stage3GpuWarper warper(*device);
        for (const auto& test : Cases) {
            warper.Warp(stream, source.View(), target.View(), Size, Size, test.Source, bicubic, limit);
            check(test, device->Info().Name, stream.Read<float>(target.View()));
        }
    }
}

// The OpenCL warp reads its Lanczos-3 weights from this table: it holds the processor stacker's weights bit for
// bit, both made from the engine's one kernel.
TEST(Stage3GpuWarperTable, HoldsTheProcessorStackersLanczosWeights) {
    const std::vector<float> table = Stage3GpuWarper::BuildNormalizedLanczos3Table();
    const auto weights = halvorn::Resampler::Weights();
    ASSERT_EQ(table.size(), weights.size() * 6);
    for (std::size_t phase = 0; phase < weights.size(); ++phase) {
        for (std::size_t k = 0; k < 6; ++k) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(table[phase * 6 + k]), std::bit_cast<std::uint32_t>(weights[phase][k]))
                << phase << ", " << k;
        }
    }
}

TEST_F(Stage3GpuWarperTest, LanczosWarpFollowsTheRuleBitForBitOnEveryBackEnd) {
    const auto input = Field();
    WarpEveryCase(&Processor(), OpenCl(), false, Limit,
                  [&](const WarpCase& test, const std::string& device, const std::vector<float>& warped) {
                      const auto expected = LanczosByTheRule(input, test.Source);
                      int differing = 0;
                      for (std::size_t i = 0; i < warped.size(); ++i) {
                          const bool same = std::isnan(expected[i]) ? std::isnan(warped[i])
                                                                    : std::bit_cast<std::uint32_t>(warped[i]) ==
                                                                          std::bit_cast<std::uint32_t>(expected[i]);
                          differing += same ? 0 : 1;
                      }
                      EXPECT_EQ(differing, 0) << test.Name << " on " << device;
                  });
}

TEST_F(Stage3GpuWarperTest, BicubicWarpBlanksPositionsOffTheFrame) {
    WarpEveryCase(&Processor(), OpenCl(), true, 0.0f,
                  [](const WarpCase& test, const std::string& device, const std::vector<float>& warped) {
                      if (!test.Name.starts_with("Far") && test.Name != "NotANumber") {
                          return;
                      }
                      for (const float value : warped) {
                          ASSERT_TRUE(std::isnan(value)) << test.Name << " on " << device;
                      }
                  });
}

// Views smaller than the planes the warp is asked for, and negative sizes, are refused before anything runs.
TEST_F(Stage3GpuWarperTest, RefusesPlanesSmallerThanTheWarp) {
    auto& device = Processor();
    constexpr std::size_t bytes = Size * Size * sizeof(float);
    const auto input = device.AllocateOf<float>(Size * Size);
    const auto output = device.AllocateOf<float>(Size * Size);
    const Stage3GpuWarper warper(device);
    struct BadWarp {
        const char* Name;
        BufferView Input;
        BufferView Output;
        int Width;
        int Height;
    };
    const BadWarp cases[] = {
        {"short input", input.View(0, bytes - sizeof(float)), output.View(), Size, Size},
        {"short output", input.View(), output.View(0, bytes - sizeof(float)), Size, Size},
        {"more rows than the planes hold", input.View(), output.View(), Size, Size + 1},
        {"negative width", input.View(), output.View(), -1, Size},
    };
    const kernels::SimilarityTransform identity{1, 0, 0, 0, 0, 0};
    for (const auto& test : cases) {
        for (const bool bicubic : {false, true}) {
            EXPECT_THROW(warper.Warp(device.DefaultStream(), test.Input, test.Output, test.Width, test.Height, identity,
                                     bicubic, Limit),
                         std::invalid_argument)
                << test.Name << (bicubic ? ", bicubic" : ", Lanczos");
        }
    }
}

// Gaps in one plane, in two, opposite infinities whose sum is no number, one in the short run at the end and one past
// the count: each pixel below the count whose sum is not a number becomes NaN in all three planes, and nothing else
// changes by a bit.
TEST_F(Stage3GpuWarperTest, SharedGapsReachEveryPlaneAndNothingElse) {
    constexpr std::size_t pixels = Size * Size;
    constexpr std::size_t count = pixels - 3;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> planes(3, Field());
    planes[0][3] = nan;
    planes[1][100] = nan;
    planes[2][101] = nan;
    planes[0][400] = inf;
    planes[2][400] = -inf;
    planes[1][count - 2] = nan;
    planes[1][count + 1] = nan;
    auto expected = planes;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::isnan(planes[0][i] + planes[1][i] + planes[2][i])) {
            for (auto& plane : expected) {
                plane[i] = nan;
            }
        }
    }
    for (Accelerator* device : {&Processor(), OpenCl()}) {
        if (device == nullptr) {
            continue;
        }
        auto& stream = device->DefaultStream();
        std::vector<DeviceBuffer> buffers;
        for (const auto& plane : planes) {
            buffers.push_back(device->AllocateOf<float>(pixels));
            stream.Upload(std::span<const float>(plane), buffers.back().View());
        }
        Stage3GpuWarper::ShareGaps3Planes(stream, buffers[0].View(), buffers[1].View(), buffers[2].View(), count);
        for (std::size_t p = 0; p < planes.size(); ++p) {
            const auto shared = stream.Read<float>(buffers[p].View());
            for (std::size_t i = 0; i < pixels; ++i) {
                const bool same = std::isnan(expected[p][i]) ? std::isnan(shared[i])
                                                             : std::bit_cast<std::uint32_t>(shared[i]) ==
                                                                   std::bit_cast<std::uint32_t>(expected[p][i]);
                EXPECT_TRUE(same) << "plane " << p << ", pixel " << i << " on " << device->Info().Name;
            }
        }
    }
}

} // namespace
} // namespace tarnwick
