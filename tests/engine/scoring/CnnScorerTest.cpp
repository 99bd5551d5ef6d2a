/*
 * Checks how a frame is turned into patches, scores and a verdict, first with a fake classifier
 * and then with small model files written on the spot. The static steps, normalising and cutting
 * patches, are tested alone on planes whose sample values can be worked out by hand. Scoring then
 * runs through a classifier that judges patches by arrival order, so the expected shares do not
 * depend on the image. The last fixture puts a model file and its settings in a temporary folder,
 * and its tests are skipped when the build has no inference runtime.
 */
#include "scoring/CnnScorer.h"

#include "common/ReaderErrors.h"
#include "measure/FrameResult.h"
#include "pictures/FitsImage.h"
#include "support/RecordPrinters.h"
#include "support/ScoringModels.h"
#include "support/SyntheticFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

// Calls the first Bad patches it is shown "bad" (scores 0, 1) and the rest "good" (0, -1), and notes each batch.
class CountingClassifier final : public PatchClassifier {
public:
    // Keeps a reference to the caller's vector, so that vector must outlive the scorer that owns
    // this classifier.
    explicit CountingClassifier(int bad, std::vector<int>& batches) : m_bad(bad), m_batches(batches) {}

    const std::string& InputName() const override { return m_name; }

    std::vector<float> Classify(std::span<const float> batch, int count, int patchSize) const override {
        // Three channels are expected for each patch. The check is non-fatal because an ASSERT
        // needs a function that returns void.
        EXPECT_EQ(batch.size(), static_cast<std::size_t>(count) * 3 * static_cast<std::size_t>(patchSize) *
                                    static_cast<std::size_t>(patchSize));
        m_batches.push_back(count);
        std::vector<float> scores;
        for (int i = 0; i < count; ++i) {
            scores.push_back(0);
            // The count runs on across calls, so the bad patches are the first of the whole run
            // and not of each batch. After a softmax the scores (0, 1) give a bad probability of e
            // / (1 + e), about 0.731, and (0, -1) give about 0.269.
            scores.push_back(m_seen++ < m_bad ? 1.0F : -1.0F);
        }
        return scores;
    }

private:
    std::string m_name = "input";
    int m_bad;
    std::vector<int>& m_batches;
    // Mutable because Classify is const. It is a plain counter without a lock, so one instance
    // serves one thread, and a test that needs the count to start at zero builds a new one.
    mutable int m_seen = 0;
};

// Builds a plane row by row: sample (x, y) is stored at y * width + x, the layout the index
// arithmetic of the tests below relies on.
FitsImage Plane(int width, int height, const std::function<float(int x, int y)>& value) {
    FitsImage image;
    image.Width = width;
    image.Height = height;
    image.Data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.Data[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                value(x, y);
        }
    }
    return image;
}

// Each sample of the ramp equals its own index, from 0 to 9999, so a percentile is also a
// position: 0.005 * 9999 = 49.995 and 0.999 * 9999 = 9989.001.
TEST(CnnScorer, NormalisesBetweenTheFramesPercentiles) {
    const FitsImage ramp = Plane(100, 100, [](int x, int y) { return static_cast<float>(y * 100 + x); });
    // With a stretch of 10 the top is the 99.9th percentile: the brightest samples reach 1, the faintest 0.
    const auto wide = CnnScorer::NormalizeFrame(ramp, 10);
    EXPECT_EQ(wide.front(), 0);
    EXPECT_EQ(wide.back(), 1);
    EXPECT_EQ(wide[49], 0);   // below the 0.5th percentile (49.995)
    EXPECT_GT(wide[50], 0);   //
    EXPECT_EQ(wide[9990], 1); // above the 99.9th (9989.001)
    EXPECT_LT(wide[9989], 1); //
    // The curve between the two ends is asinh(3t) / asinh(3), where t is the position within the
    // range. Here t is about 0.49995, which gives about 0.657, well above the 0.5 of a linear
    // scale.
    EXPECT_NEAR(wide[5019], std::asinh(3 * (5019 - 49.995) / (9989.001 - 49.995)) / std::asinh(3), 1e-6);
    for (std::size_t i = 1; i < wide.size(); ++i) {
        ASSERT_GE(wide[i], wide[i - 1]) << i;
    }
    // The frame's stretch of 0.1 lifts the top far above the brightest sample: nothing reaches 1.
    EXPECT_LT(CnnScorer::NormalizeFrame(ramp, 0.1).back(), 0.32);

    // An empty sky still normalises (the range is never 0), to black.
    const auto flat = CnnScorer::NormalizeFrame(Plane(20, 20, [](int, int) { return 500.0F; }), 0.1);
    // With all samples at 500 the percentiles coincide. A range of 0 would mean 0 / 0, and the
    // resulting NaN would fail this comparison because NaN equals nothing.
    EXPECT_EQ(flat, std::vector<float>(400, 0.0F));
    EXPECT_THROW(CnnScorer::NormalizeFrame(ramp, 0), std::invalid_argument);
}

TEST(CnnScorer, NormalisesFramesWithEmptyBordersLikeTheirInside) {
    // Whole numbers from 1000 to 1499, which a float holds exactly.
    const auto inside = [](int x, int y) { return static_cast<float>(1000 + (x * 37 + y * 91) % 500); };
    const FitsImage bare = Plane(50, 50, inside);
    const FitsImage framed = Plane(70, 70, [&](int x, int y) {
        const bool border = x < 10 || y < 10 || x >= 60 || y >= 60;
        // NaN marks a pixel without data. If such pixels counted towards the percentiles, the
        // inside would be scaled differently from the bare frame.
        return border ? std::numeric_limits<float>::quiet_NaN() : inside(x - 10, y - 10);
    });
    const auto expected = CnnScorer::NormalizeFrame(bare, 0.1);
    const auto got = CnnScorer::NormalizeFrame(framed, 0.1);
    for (int y = 0; y < 70; ++y) {
        for (int x = 0; x < 70; ++x) {
            const float value = got[static_cast<std::size_t>(y * 70 + x)];
            const bool border = x < 10 || y < 10 || x >= 60 || y >= 60;
            // Exact equality is intended: both frames have the same finite samples and so the same
            // percentiles. The border must come out as 0 and not as NaN, since NaN would spread
            // through the network's sums.
            ASSERT_EQ(value, border ? 0.0F : expected[static_cast<std::size_t>((y - 10) * 50 + x - 10)])
                << x << ", " << y;
        }
    }
}

TEST(CnnScorer, CutsPatchesAroundTheBrightestStars) {
    const int width = 300;
    // The value spells out its own position, row * 1000 + column. The largest, 199299, is still
    // exact in a float, so any shift of a patch shows up.
    const FitsImage image = Plane(width, 200, [](int x, int y) { return static_cast<float>(y * 1000 + x); });
    const std::span<const float> plane(image.Data.data(), image.Data.size());
    // The list is deliberately not in order of flux. With a side of 16 a star is kept if its
    // rounded centre has 8 pixels of room each way inside the plane: 291 + 8 = 299 passes in a
    // width of 300, 292 + 8 = 300 does not. Saturation does not exclude a star.
    const std::vector<Star> stars{
        Star{.X = 150.5, .Y = 100.4, .Flux = 500}, // centre (150, 100): halves to even
        Star{.X = 7, .Y = 100, .Flux = 9000},      // 8 px from the edge: no whole 16-pixel patch
        Star{.X = 292, .Y = 100, .Flux = 8000},    // its patch would end on column 300
        Star{.X = 291, .Y = 8, .Flux = 700, .Saturated = true},
        Star{.X = 40, .Y = 191, .Flux = 600}, //
    };
    const auto patches = CnnScorer::ExtractPatches(plane, width, 200, stars, 16, 10);
    ASSERT_EQ(patches.size(), 3U);
    // Brightest first: (291, 8), (40, 191), (150, 100). Patch row i is plane row cy - 8 + i.
    const std::pair<int, int> corners[] = {{283, 0}, {32, 183}, {142, 92}};
    for (std::size_t p = 0; p < patches.size(); ++p) {
        ASSERT_EQ(patches[p].size(), 256U);
        const auto [left, bottom] = corners[p];
        for (int i = 0; i < 16; ++i) {
            for (int j = 0; j < 16; ++j) {
                ASSERT_EQ(patches[p][static_cast<std::size_t>(i * 16 + j)],
                          static_cast<float>((bottom + i) * 1000 + left + j))
                    << p << ": " << i << ", " << j;
            }
        }
    }
    // The limit counts patches that were cut, not stars looked at. The two brightest stars have no
    // whole patch, so applying the limit first would leave nothing.
    EXPECT_EQ(CnnScorer::ExtractPatches(plane, width, 200, stars, 16, 2).size(), 2U);
    // An odd side reaches 7 pixels each way: the stars 7 and 8 pixels from the edges now fit.
    EXPECT_EQ(CnnScorer::ExtractPatches(plane, width, 200, stars, 15, 10).size(), 5U);
    // The plane holds 300 * 200 samples, which does not match a height of 199.
    EXPECT_THROW(CnnScorer::ExtractPatches(plane, width, 199, stars, 16, 10), std::invalid_argument);
    EXPECT_THROW(CnnScorer::ExtractPatches(plane, width, 200, stars, 0, 10), std::invalid_argument);
}

TEST(CnnScorer, ScoresPatchesInBatches) {
    std::vector<int> batches;
    // A side of 4 means 16 samples a patch going in, while the fake expects 3 * 16 = 48 floats for
    // each: the scorer supplies the three channels itself.
    const CnnScorer scorer(std::make_unique<CountingClassifier>(2, batches), "fake", {.PatchSize = 4});
    EXPECT_EQ(scorer.InputName(), "input");
    const std::vector<std::vector<float>> patches(150, std::vector<float>(16, 0.5F));
    const auto p = scorer.Score(patches, 64);
    // 150 = 64 + 64 + 22: the last batch is cut to what remains and not padded.
    EXPECT_EQ(batches, (std::vector<int>{64, 64, 22}));
    ASSERT_EQ(p.size(), 150U);
    const float bad = static_cast<float>(std::exp(1.0) / (1 + std::exp(1.0)));
    EXPECT_NEAR(p[0], bad, 1e-6);
    EXPECT_NEAR(p[1], bad, 1e-6);
    EXPECT_NEAR(p[2], 1 - bad, 1e-6);
    // Patch 149 comes from the third batch, so this also shows that results are joined in the
    // order of the patches.
    EXPECT_NEAR(p[149], 1 - bad, 1e-6);
    // 15 samples cannot be a patch of side 4, and below a batch size of 0 would never advance.
    EXPECT_THROW(scorer.Score(std::vector<std::vector<float>>{std::vector<float>(15)}, 64), std::invalid_argument);
    EXPECT_THROW(scorer.Score(patches, 0), std::invalid_argument);
}

// A frame of 200 stars, each far enough from the edges for a whole patch of the given side.
struct StarGrid {
    FitsImage Image;
    std::vector<Star> Stars;

    explicit StarGrid(int patchSide) {
        // Worked for a side of 16: the step is 18 and the frame 376 pixels wide. Centres run from
        // 16 to 16 + 18 * 19 = 358, and 358 + 8 = 366 is still inside.
        const int step = patchSide + 2;
        const int size = 20 * step + patchSide;
        Image = Plane(size, size, [](int x, int y) { return static_cast<float>(1000 + (x + y) % 7); });
        for (int i = 0; i < 200; ++i) {
            Stars.push_back(Star{.X = static_cast<double>(patchSide + step * (i % 20)),
                                 .Y = static_cast<double>(patchSide + step * (i / 20)),
                                 .Flux = 1000.0 - i});
        }
    }
};

TEST(CnnScorer, JudgesTheFrameByItsShareOfBadPatches) {
    struct ShareCase {
        int Bad;
        double Fraction;
        double MeanProbability;
        const char* Verdict;
    };
    const double p = std::exp(1.0) / (1 + std::exp(1.0));
    // The cases sit on both sides of the limit: 101 of 200 is 0.505 and bad, exactly half is still
    // good. For 101 bad patches the mean is (101 * 0.731 + 99 * 0.269) / 200, about 0.502.
    for (const auto& c : {ShareCase{101, 0.505, (101 * p + 99 * (1 - p)) / 200, "bad"},
                          ShareCase{100, 0.5, 0.5, "good"}, ShareCase{0, 0, 1 - p, "good"}}) {
        const StarGrid grid(16);
        std::vector<int> batches;
        // Built anew for each case because the fake's count of patches seen carries on.
        const CnnScorer scorer(std::make_unique<CountingClassifier>(c.Bad, batches), "fake", {.PatchSize = 16});
        FrameResult record;
        record.Stars = grid.Stars;
        scorer.ScoreFrame(grid.Image, record);
        EXPECT_EQ(record.CnnPatches, 200);
        EXPECT_EQ(record.CnnModel, "fake");
        EXPECT_EQ(record.CnnStretch, 2);
        EXPECT_EQ(record.CnnBadFraction, c.Fraction) << c.Bad;
        // The stored mean is rounded to three decimals, so it may differ from the exact one by up
        // to 0.0005. The next check confirms the rounding itself.
        EXPECT_NEAR(*record.CnnMeanBadProb, c.MeanProbability, 0.0005) << c.Bad;
        EXPECT_EQ(record.CnnMeanBadProb, std::round(*record.CnnMeanBadProb * 1000) / 1000);
        EXPECT_EQ(record.CnnVerdict, c.Verdict) << c.Bad;
        // ScoreFrame works in batches of 64: 200 = 3 * 64 + 8.
        EXPECT_EQ(batches, (std::vector<int>{64, 64, 64, 8}));
    }

    // A patch counts as bad above 0.5 whatever the threshold: with a threshold of 0.9 the share stays 0.505.
    const StarGrid grid(16);
    std::vector<int> batches;
    const CnnScorer lenient(std::make_unique<CountingClassifier>(101, batches), "fake",
                            {.PatchSize = 16, .BadPatchThreshold = 0.9});
    FrameResult record;
    record.Stars = grid.Stars;
    lenient.ScoreFrame(grid.Image, record);
    EXPECT_EQ(record.CnnBadFraction, 0.505);
    EXPECT_EQ(record.CnnVerdict, "good");
}

TEST(CnnScorer, WithoutWholePatchesTheVerdictIsUnknown) {
    const FitsImage frame = Plane(1000, 1000, [](int x, int y) { return static_cast<float>(1000 + (x + y) % 7); });
    std::vector<int> batches;
    const CnnScorer scorer(std::make_unique<CountingClassifier>(0, batches), "fake", {});
    FrameResult record;
    for (int i = 0; i < 20; ++i) {
        // Y runs from 100 to 860 and leaves enough room, so it is X alone that rules these stars
        // out. For the stars at Y = 940 it is the top edge, only 59 rows away.
        record.Stars.push_back(Star{.X = 60.0, .Y = 100.0 + 40 * i, .Flux = 100}); // within 64 px of the edge
        record.Stars.push_back(Star{.X = 500.0, .Y = 940.0, .Flux = 100});
    }
    // Values set beforehand show that a frame without patches leaves both numbers as they were,
    // while the count, verdict, model and stretch are written.
    record.CnnBadFraction = 0.25;
    record.CnnMeanBadProb = 0.3;
    scorer.ScoreFrame(frame, record);
    EXPECT_EQ(record.CnnPatches, 0);
    EXPECT_EQ(record.CnnVerdict, "unknown");
    EXPECT_EQ(record.CnnModel, "fake");
    EXPECT_EQ(record.CnnStretch, 2);
    EXPECT_EQ(record.CnnBadFraction, 0.25);
    EXPECT_EQ(record.CnnMeanBadProb, 0.3);
    EXPECT_TRUE(batches.empty());
}

class CnnScorerModel : public ::testing::Test {
protected:
    // The probe opens a path that does not exist. NotSupportedException means there is no runtime,
    // and the skip also keeps the test body from running; another exception means the runtime is
    // there and only the file is missing.
    void SetUp() override {
        try {
            CnnScorer scorer("/nonexistent/model.onnx");
        } catch (const NotSupportedException&) {
            GTEST_SKIP() << "built without the ONNX runtime";
        } catch (const std::exception&) {
        }
        // The folder's name matters: the scorer reports it as the model's name.
        m_model = m_folder / "stars-v1" / "model.onnx";
        std::filesystem::create_directories(m_model.parent_path());
        // Bad when a patch's mean normalised level is above 0.1: the patches on the bright side of the frame.
        testing::WriteScoringModel(m_model, {.DeclaredSide = 16, .Gain = 100, .Midpoint = 0.1});
        // The temporary stream is closed at the end of the statement, so the settings are on disk
        // before a test opens the model.
        std::ofstream(m_model.parent_path() / "model.json")
            << R"({"patch_size": 16, "max_patches": 30, "bad_patch_threshold": 0.3})";
    }

    // A 240 x 200 frame: sky of 1000 on the left 40 %, 30000 on the right; 10 stars on each side, all far enough
    // from the edges and from the step for a whole 16-pixel patch.
    static FitsImage Frame(std::vector<Star>& stars) {
        testing::SyntheticFrameSettings settings{.Width = 240, .Height = 200, .Seed = 7, .ReadNoise = 20};
        for (int i = 0; i < 20; ++i) {
            // Left stars stand at x = 20 or 56 and right ones at 130, 170 or 210. With 8 pixels
            // each way the patches end before column 96 on the left and start at 122 on the right,
            // so no patch mixes the two levels.
            const double x = i < 10 ? 20 + 36 * (i % 2) : 130 + 40 * (i % 3);
            const double y = 20 + 16 * (i % 10);
            settings.Stars.push_back({.X = x, .Y = y, .Flux = 30000.0 + 100 * i, .Fwhm = 3});
            stars.push_back(Star{.X = x, .Y = y, .Flux = 30000.0 + 100 * i});
        }
        auto frame = testing::MakeSyntheticFrame(settings).Image;
        for (int y = 0; y < 200; ++y) {
            for (int x = 96; x < 240; ++x) {
                // Added to the samples, not assigned, so the noise and the stars drawn before
                // remain.
                frame.Data[static_cast<std::size_t>(y * 240 + x)] += 29000;
            }
        }
        return frame;
    }

    testing::TempDir m_folder;
    std::filesystem::path m_model;
};

TEST_F(CnnScorerModel, ScoresFramesWithTheModelBesideItsSettings) {
    const CnnScorer scorer(m_model);
    EXPECT_EQ(scorer.ModelName(), "stars-v1");
    EXPECT_EQ(scorer.InputName(), "patches");
    EXPECT_EQ(scorer.PatchSize(), 16);
    EXPECT_EQ(scorer.MaxPatches(), 30);
    EXPECT_EQ(scorer.BadPatchThreshold(), 0.3);

    FrameResult record;
    const FitsImage frame = Frame(record.Stars);
    scorer.ScoreFrame(frame, record);
    EXPECT_EQ(record.CnnPatches, 20);
    EXPECT_EQ(record.CnnModel, "stars-v1");
    // Ten of the twenty patches are bad. The steep gain of 100 puts each probability close to 0 or
    // 1, so the mean is near 0.5 too.
    EXPECT_EQ(record.CnnBadFraction, 0.5);
    EXPECT_NEAR(*record.CnnMeanBadProb, 0.5, 0.01);
    // 0.5 is above the 0.3 from model.json. With the default threshold the same share was good in
    // the test above, so this proves the file is read.
    EXPECT_EQ(record.CnnVerdict, "bad");

    // Every worker of a scan scores its frames through the one scorer at once.
    std::vector<FrameResult> records(6);
    std::vector<std::thread> workers;
    for (auto& each : records) {
        each.Stars = record.Stars;
        workers.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                scorer.ScoreFrame(frame, each);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    for (const auto& each : records) {
        // Scoring a record again must overwrite and not add up, or three rounds would differ from
        // the single one.
        EXPECT_EQ(each, record);
    }
}

TEST_F(CnnScorerModel, RefusesModelsThatCannotScore) {
    EXPECT_THROW(CnnScorer(m_folder / "stars-v1" / "missing.onnx"), std::filesystem::filesystem_error);

    std::ofstream(m_model.parent_path() / "model.json") << R"({"patch_size": "16"})";
    // Braces are needed: with parentheses the statement would declare a new variable called
    // m_model instead of loading the model.
    EXPECT_THROW(CnnScorer{m_model}, InvalidDataException);

    // The model declares 16-pixel patches; settings of 32 pixels make every frame fail with the reason.
    std::ofstream(m_model.parent_path() / "model.json") << R"({"patch_size": 32})";
    // Loading succeeds, since the clash between settings and model only appears when patches are
    // handed over.
    const CnnScorer mismatched(m_model);
    FrameResult record;
    const FitsImage frame = Frame(record.Stars);
    // Moved to the middle, where a patch of 32 pixels fits. Without a whole patch the verdict
    // would be unknown and the model would not be asked.
    for (auto& star : record.Stars) {
        star.X = 120;
        star.Y = 100;
    }
    try {
        mismatched.ScoreFrame(frame, record);
        ADD_FAILURE() << "scored 32-pixel patches";
    } catch (const NotSupportedException& error) {
        EXPECT_STREQ(error.what(), "The scoring model does not take 32 x 32 pixel patches in 3 channels of 32-bit "
                                   "floats: its input \"patches\" has the shape [?, 3, 16, 16]");
    }
}

} // namespace
} // namespace halvorn
