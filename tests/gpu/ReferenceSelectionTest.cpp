/*
 * Checks how a stack picks its reference frame and how star colours become channel gains. The
 * choice is tried first on bare scores, then on synthetic FITS files that are written to a
 * temporary folder, scanned on OpenCL where it is found and on the processor otherwise. The scan
 * returns an index into the list of paths and adds a note when it has chosen by sharpness. The
 * gains are measured on the processor from three planes painted with stars of known colour, so the
 * expected numbers follow from the painted ones.
 */
#include "BothBackEnds.h"
#include "support/SyntheticFits.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include "gpu/ReferenceSelection.h"
#include "gpu/StackCancelledException.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarnwick {
namespace {

using halvorn::testing::FitsSamples;
using halvorn::testing::MakeSyntheticFrame;
using halvorn::testing::RandomStarField;
using halvorn::testing::StarFieldSettings;
using halvorn::testing::SyntheticFrameSettings;
using halvorn::testing::TempDir;
using halvorn::testing::WriteSyntheticFits;

ReferenceScore Scored(int index, int stars, double fwhm) {
    return {index, stars, {fwhm, 0.1, fwhm}};
}

TEST(ReferenceSelection, ScansACentralBandOfEvenRows) {
    // Up to 1024 rows the band is the whole height, less one row if that is odd, so that it holds
    // whole pairs of rows: 1023 gives 1022. Taller frames give 1024 rows from the middle: (3000 -
    // 1024) / 2 = 988.
    EXPECT_EQ(ReferenceScanBand::Of(800), (ReferenceScanBand{0, 800}));
    EXPECT_EQ(ReferenceScanBand::Of(1023), (ReferenceScanBand{0, 1022}));
    EXPECT_EQ(ReferenceScanBand::Of(3000), (ReferenceScanBand{988, 1024}));
}

TEST(ReferenceSelection, ChoosesTheSharpestFrameWithATypicalStarCount) {
    struct Case {
        const char* Name;
        std::vector<ReferenceScore> Scores;
        std::optional<int> Chosen;
    };
    // In the third case the counts 10, 100, 110 and 120 have no single middle; the upper one, 110,
    // serves as the median, and 70 % of it is 77. Frame 0 is the sharpest but has 10 stars, so 2.5
    // of frame 2 wins. In the last case all three counts are typical and frames 1 and 2 tie at
    // 2.0.
    const std::vector<Case> cases = {
        {"7 stars or fewer are no candidates", {Scored(0, 7, 2.0), Scored(1, 3, 1.5)}, std::nullopt},
        {"an unmeasured size is no candidate", {Scored(0, 50, 0.0)}, std::nullopt},
        {"median 110 cuts at 77: the sharp frame of 10 stars is passed over",
         {Scored(0, 10, 1.0), Scored(1, 100, 3.0), Scored(2, 110, 2.5), Scored(3, 120, 2.8)},
         2},
        {"equal sizes: the earlier frame", {Scored(0, 40, 3.0), Scored(1, 40, 2.0), Scored(2, 41, 2.0)}, 1},
    };
    for (const Case& c : cases) {
        const auto chosen = ChooseSharpestReference(c.Scores);
        // Compares indices through an optional, so that "no reference" is an outcome a case can
        // expect.
        EXPECT_EQ(chosen ? std::optional<int>(chosen->Index) : std::nullopt, c.Chosen) << c.Name;
    }
}

class ReferenceScan : public BothBackEnds {
protected:
    // Frames of one star field; each entry is one frame's FWHM (0 for a starless frame).
    std::vector<std::string> WriteFrames(const std::vector<double>& fwhms, bool mosaic) {
        StarFieldSettings field{.Count = 60, .Width = Width, .Height = Height, .Margin = 16, .MinSeparation = 14};
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < fwhms.size(); ++i) {
            // The seed differs from frame to frame while the star field's settings change in
            // nothing but the FWHM, so sharpness is what tells the frames apart.
            SyntheticFrameSettings settings{.Width = Width, .Height = Height, .Seed = 10 + i, .RoundToIntegers = true};
            if (fwhms[i] > 0) {
                field.Fwhm = fwhms[i];
                settings.Stars = RandomStarField(field);
            }
            if (mosaic) {
                settings.Bayer = halvorn::testing::SyntheticBayer{};
            }
            const auto path = (m_folder / ("frame" + std::to_string(i) + ".fits")).string();
            WriteSyntheticFits(path, MakeSyntheticFrame(settings).Image, FitsSamples::UnsignedShort);
            paths.push_back(path);
        }
        return paths;
    }

    int Select(const std::vector<std::string>& paths, bool mosaic, const GpuStackOptions& options,
               std::vector<std::string>& notes, std::stop_token stop = {}) {
        // The stages, the scratch planes and the scan must all share one device, so it is chosen
        // once here.
        Accelerator& device = OpenCl() != nullptr ? *OpenCl() : Processor();
        const Stage4BackgroundAndWeighting stage4(device);
        const Stage2StarDetector stage2(device, options.DetectionFwhm);
        // Both scratch planes hold a full frame of 256 x 240 floats and have to outlive the call,
        // which gets views of them.
        const auto scratch1 = device.AllocateOf<float>(static_cast<std::size_t>(Width) * Height);
        const auto scratch2 = device.AllocateOf<float>(static_cast<std::size_t>(Width) * Height);
        return SelectBestReferenceIndex({.Device = device,
                                         .Queue = device.DefaultStream(),
                                         .Backgrounds = stage4,
                                         .Stars = stage2,
                                         .Scratch1 = scratch1.View(),
                                         .Scratch2 = scratch2.View()},
                                        {.Paths = paths, .Width = Width, .Height = Height, .Mosaic = mosaic}, options,
                                        notes, stop);
    }

    static constexpr int Width = 256;
    static constexpr int Height = 240;
    TempDir m_folder;
};

TEST_F(ReferenceScan, PicksTheOneSharpFrame) {
    for (const bool mosaic : {false, true}) {
        const auto paths = WriteFrames({3.0, 3.0, 2.0, 3.0}, mosaic);
        std::vector<std::string> notes;
        // Index -1 asks for the automatic choice. Frame 2 has the FWHM of 2.0 against 3.0 for the
        // rest, and must win both as a plain plane and as a Bayer mosaic.
        EXPECT_EQ(Select(paths, mosaic, GpuStackOptions{.Stack = {.ReferenceIndex = -1}}, notes), 2) << mosaic;
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].starts_with("auto-selected sharpest reference #2 (frame2.fits): FWHM=")) << notes[0];
    }
}

TEST_F(ReferenceScan, KeepsTheConfiguredReferenceWithoutStarsOrOfAnotherSize) {
    const auto paths = WriteFrames({0, 0, 0}, false);
    std::vector<std::string> notes;
    // With no stars there is nothing to choose by, and the configured index is brought into the
    // range of the three paths: -1 becomes 0 and 9 becomes 2. No note is written, since nothing
    // was selected.
    EXPECT_EQ(Select(paths, false, GpuStackOptions{.Stack = {.ReferenceIndex = -1}}, notes), 0);
    EXPECT_EQ(Select(paths, false, GpuStackOptions{.Stack = {.ReferenceIndex = 9}}, notes), 2);
    EXPECT_TRUE(notes.empty());
    // Frames read as mosaics when the run is mono are not scored at all.
    const auto starry = WriteFrames({3.0, 2.0}, true);
    // Frame 1 is the sharper one, so a result of 0 shows that the scores were not used.
    EXPECT_EQ(Select(starry, false, GpuStackOptions{.Stack = {.ReferenceIndex = 0}}, notes), 0);
    EXPECT_TRUE(notes.empty());
}

TEST_F(ReferenceScan, StopsWhenAsked) {
    const auto paths = WriteFrames({0}, false);
    std::stop_source source;
    // The stop is requested before the scan starts, so the outcome does not hang on timing.
    source.request_stop();
    std::vector<std::string> notes;
    EXPECT_THROW(Select(paths, false, GpuStackOptions{}, notes, source.get_token()), StackCancelledException);
}

// Three planes of flat sky with round stars whose colour is known: red at 1 / 1.25 and blue at 1 / 0.8 of green.
class StarColourGains : public BothBackEnds {
protected:
    static constexpr int Width = 120;
    static constexpr int Height = 60;
    static constexpr std::array<double, 3> Sky = {100, 200, 300};
    static constexpr std::array<double, 3> Colour = {0.8, 1.0, 1.25};

    std::array<double, 3> Measure(const std::vector<kernels::GpuStar>& stars) {
        Accelerator& device = Processor();
        std::array<std::vector<float>, 3> host;
        for (int p = 0; p < 3; ++p) {
            host[p].assign(static_cast<std::size_t>(Width) * Height, static_cast<float>(Sky[p]));
            for (const auto& star : stars) {
                for (int y = 0; y < Height; ++y) {
                    for (int x = 0; x < Width; ++x) {
                        const double r2 = (x - star.X) * (x - star.X) + (y - star.Y) * (y - star.Y);
                        // A round Gaussian with 2 x sigma squared = 4.5, so sigma is 1.5 pixels.
                        // Its peak of 1000 is scaled by the plane's colour and added to that
                        // plane's own sky, which the measurement has to take off before it
                        // compares the planes.
                        host[p][static_cast<std::size_t>(y) * Width + x] +=
                            static_cast<float>(1000 * Colour[p] * std::exp(-r2 / 4.5));
                    }
                }
            }
        }
        std::vector<DeviceBuffer> buffers;
        buffers.reserve(3); // views point at their buffer
        std::array<BufferView, 3> views;
        for (int p = 0; p < 3; ++p) {
            buffers.push_back(device.AllocateOf<float>(host[p].size()));
            views[p] = buffers.back().View();
            device.DefaultStream().Upload<float>(host[p], views[p]);
        }
        return MeasureStarColorGains(device.DefaultStream(), views, Width, Height, stars, Sky, 3.0);
    }

    static kernels::GpuStar At(double x, double y, bool saturated = false) {
        kernels::GpuStar star{};
        star.X = x;
        star.Y = y;
        star.Flux = 1000;
        star.Saturated = saturated ? 1 : 0;
        return star;
    }
};

TEST_F(StarColourGains, MakeStarsWhite) {
    std::vector<kernels::GpuStar> stars;
    // Five stars at columns 10, 30, 50, 70 and 90 are far enough apart not to add to each other's
    // light. Row 20.3 puts their centres between pixels.
    for (int i = 0; i < 5; ++i) {
        stars.push_back(At(10 + 20 * i, 20.3));
    }
    const auto gains = Measure(stars);
    // Gains are relative to green, which stays at exactly 1: red at 0.8 needs 1 / 0.8 = 1.25 and
    // blue at 1.25 needs 0.8. The tolerances are 2 % of each.
    EXPECT_NEAR(gains[0], 1.25, 0.025);
    EXPECT_EQ(gains[1], 1.0);
    EXPECT_NEAR(gains[2], 0.8, 0.016);

    // Below five measured stars the gains stay neutral.
    stars.pop_back();
    EXPECT_EQ(Measure(stars), (std::array<double, 3>{1, 1, 1})) << "4 measured stars are too few";
}

TEST_F(StarColourGains, MeasureOnlyUnsaturatedStarsWhoseApertureFits) {
    std::vector<kernels::GpuStar> stars;
    // Four good stars are one short of the minimum, so whether the gains leave 1 depends on the
    // fifth star alone.
    for (int i = 0; i < 4; ++i) {
        stars.push_back(At(10 + 20 * i, 20));
    }
    // The aperture box of a star at column 116 ends on the last column (119) and is measured.
    auto withEdge = stars;
    withEdge.push_back(At(116, 40));
    EXPECT_NE(Measure(withEdge)[0], 1.0);
    // One column further right it would leave the plane; a saturated star never counts.
    for (const auto& fifth : {At(117, 40), At(50, 40, true)}) {
        // Starts again from the four stars, so that the two unusable ones are tried one at a time.
        auto withFifth = stars;
        withFifth.push_back(fifth);
        EXPECT_EQ(Measure(withFifth), (std::array<double, 3>{1, 1, 1}));
    }
}

} // namespace
} // namespace tarnwick
