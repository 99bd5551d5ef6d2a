/*
 * Runs the classifier on tiny model files written for each test and checks its scores, its
 * refusals and its use from several threads. A probe first finds out whether the build has the
 * inference runtime: one test covers builds without it, and the fixture skips the others there.
 * The models score a patch by its grey level alone, so expected scores follow from simple
 * arithmetic. Error messages are compared as text because they are what tells a user why a model
 * was refused.
 */
#include "scoring/OnnxClassifier.h"

#include "common/ReaderErrors.h"
#include "support/ScoringModels.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

// True in a build without the inference runtime, whose classifier refuses every model before opening it.
bool RuntimeMissing() {
    // The path does not exist, so construction fails either way, and the type of the exception
    // tells the two builds apart.
    try {
        OnnxClassifier classifier("/nonexistent/model.onnx");
    } catch (const NotSupportedException&) {
        return true;
    } catch (const std::exception&) {
    }
    return false;
}

// count patches of side x side pixels, patch i filled with the grey level levels[i] in all three channels.
std::vector<float> Batch(const std::vector<float>& levels, int side) {
    std::vector<float> batch;
    for (const float level : levels) {
        // Patches follow one another without gaps, 3 * side * side floats each, which is 192 for a
        // side of 8. All three channels hold the same level, so their order does not matter here.
        batch.insert(batch.end(), static_cast<std::size_t>(3 * side * side), level);
    }
    return batch;
}

TEST(OnnxClassifier, WithoutTheRuntimeRefusesEveryModel) {
    if (!RuntimeMissing()) {
        GTEST_SKIP() << "built with the ONNX runtime";
    }
    try {
        OnnxClassifier classifier("model.onnx");
        ADD_FAILURE() << "a model loaded without the runtime";
    } catch (const NotSupportedException& error) {
        // The message speaks of the build and not of the file: the same answer comes whatever path
        // was given.
        EXPECT_STREQ(error.what(), "Frame scoring is not supported: this build of the program has no ONNX runtime.");
    }
}

class OnnxClassifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests below may load models
        // freely.
        if (RuntimeMissing()) {
            GTEST_SKIP() << "built without the ONNX runtime";
        }
    }

    testing::TempDir m_folder;
};

TEST_F(OnnxClassifierTest, ScoresPatchesWithTheModel) {
    const auto path = m_folder / "model.onnx";
    // The second score comes out as gain * (level - 0.5), the first as 0. With a gain of 20, level
    // 0.2 gives -6, 0.5 gives 0 and 0.8 gives 6.
    testing::WriteScoringModel(path, {.Gain = 20});
    const OnnxClassifier classifier(path);
    EXPECT_EQ(classifier.InputName(), "patches");

    const auto scores = classifier.Classify(Batch({0.2F, 0.5F, 0.8F}, 8), 3, 8);
    ASSERT_EQ(scores.size(), 6U);
    // Two scores per patch, patch after patch: the even places are the first class, the odd ones
    // the second.
    const float expected[] = {0, -6, 0, 0, 0, 6};
    for (std::size_t i = 0; i < scores.size(); ++i) {
        EXPECT_NEAR(scores[i], expected[i], 1e-4) << i;
    }
    // The same network serves batches of other sizes, and patches of another side when the model leaves it open.
    EXPECT_NEAR(classifier.Classify(Batch({0.75F}, 4), 1, 4)[1], 5, 1e-4);
}

TEST_F(OnnxClassifierTest, ReportsMissingAndBrokenModels) {
    const auto missing = m_folder / "missing.onnx";
    try {
        OnnxClassifier classifier(missing);
        ADD_FAILURE() << "a missing model loaded";
    } catch (const std::filesystem::filesystem_error& error) {
        // A missing file is reported as a file system error that carries the path, unlike the
        // damaged files below, which count as invalid data.
        EXPECT_EQ(error.path1(), missing);
        EXPECT_NE(std::string(error.what()).find(missing.string()), std::string::npos) << error.what();
    }

    const auto whole = m_folder / "whole.onnx";
    testing::WriteScoringModel(whole, {});
    std::string bytes;
    {
        // Binary mode keeps the bytes as they are on platforms that translate line ends, and the
        // inner block closes the file after reading.
        std::ifstream file(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    const auto garbage = m_folder / "garbage.onnx";
    std::ofstream(garbage, std::ios::binary) << "this is not a model\n";
    const auto truncated = m_folder / "truncated.onnx";
    // Half of a real model begins like a valid file and breaks off later, a different case from
    // text that was never a model.
    std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const auto empty = m_folder / "empty.onnx";
    // Opening the stream already creates the file, and nothing is written to it, so it has a
    // length of zero.
    std::ofstream(empty, std::ios::binary).flush();
    for (const auto& path : {garbage, truncated, empty}) {
        try {
            OnnxClassifier classifier(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (const InvalidDataException& error) {
            // Only the start is compared, since the reason that follows differs between the three
            // files.
            EXPECT_TRUE(std::string(error.what()).starts_with("The scoring model " + path.string() + " "))
                << error.what();
        }
    }
    try {
        // The loop above already fails if this file loads, so this block only pins the full
        // wording of the message.
        OnnxClassifier classifier(garbage);
    } catch (const InvalidDataException& error) {
        EXPECT_EQ(std::string(error.what()), "The scoring model " + garbage.string() +
                                                 " could not be loaded: Failed to parse onnx model from in-memory "
                                                 "byte array.");
    }

    const auto constant = m_folder / "constant.onnx";
    // This file is well formed, but the model has no input to feed patches into, so it is refused
    // on loading like a damaged one.
    testing::WriteScoringModel(constant, {.Kind = testing::ScoringModelKind::NoInputs});
    try {
        OnnxClassifier classifier(constant);
        ADD_FAILURE() << "a model without inputs loaded";
    } catch (const InvalidDataException& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("The scoring model " + constant.string() + " "))
            << error.what();
    }
}

TEST_F(OnnxClassifierTest, RefusesPatchesTheModelDoesNotTake) {
    const auto fixed = m_folder / "fixed.onnx";
    testing::WriteScoringModel(fixed, {.DeclaredSide = 8});
    const OnnxClassifier eight(fixed);
    // The side the model declares is accepted and gives two scores for one patch, so the refusal
    // that follows is due to the size alone.
    EXPECT_EQ(eight.Classify(Batch({0.5F}, 8), 1, 8).size(), 2U);
    try {
        eight.Classify(Batch({0.5F}, 16), 1, 16);
        ADD_FAILURE() << "took 16-pixel patches";
    } catch (const NotSupportedException& error) {
        // The open batch dimension is printed as a question mark, the fixed ones as numbers.
        EXPECT_STREQ(error.what(), "The scoring model does not take 16 x 16 pixel patches in 3 channels of 32-bit "
                                   "floats: its input \"patches\" has the shape [?, 3, 8, 8]");
    }

    const auto three = m_folder / "three.onnx";
    testing::WriteScoringModel(three, {.Classes = 3});
    try {
        // Loading and scoring share one try block, so the test does not settle which of them
        // refuses the third class.
        OnnxClassifier(three).Classify(Batch({0.5F}, 8), 1, 8);
        ADD_FAILURE() << "took three scores a patch";
    } catch (const NotSupportedException& error) {
        EXPECT_STREQ(error.what(), "The scoring model does not give two 32-bit float scores per patch: its first "
                                   "output \"scores\" has the shape [?, 3]");
    }
    // The batch holds one patch, 192 floats, while a count of 2 calls for 384. This is the
    // caller's mistake and not the model's, hence another exception type.
    EXPECT_THROW(eight.Classify(Batch({0.5F}, 8), 2, 8), std::invalid_argument);
}

TEST_F(OnnxClassifierTest, ServesConcurrentCallers) {
    const auto path = m_folder / "model.onnx";
    testing::WriteScoringModel(path, {.Gain = 10});
    const OnnxClassifier classifier(path);
    constexpr int Threads = 6;
    constexpr int Calls = 12;
    // Each call scores a batch of its own size and levels; the answers must be those of calls made one by one.
    const auto levels = [](int thread, int call) {
        std::vector<float> values;
        // Batches have one to seven patches. For thread 2 and call 3 there are (2 + 3) % 7 + 1 =
        // 6, with levels starting at (62 + 21) / 100 = 0.83 and rising by 0.03.
        for (int i = 0; i <= (thread + call) % 7; ++i) {
            values.push_back(static_cast<float>((thread * 31 + call * 7 + i * 3) % 100) / 100);
        }
        return values;
    };
    // Computed before any thread starts, so these are the answers of calls that cannot overlap.
    std::vector<std::vector<std::vector<float>>> expected(Threads);
    for (int t = 0; t < Threads; ++t) {
        for (int c = 0; c < Calls; ++c) {
            const auto l = levels(t, c);
            expected[t].push_back(classifier.Classify(Batch(l, 8), static_cast<int>(l.size()), 8));
        }
    }
    // The outer vector has its full size from the start. Each thread appends only to its own inner
    // vector, so no lock is needed.
    std::vector<std::vector<std::vector<float>>> got(Threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < Threads; ++t) {
        // The index is captured by value because the loop changes it while earlier threads are
        // running.
        workers.emplace_back([&, t] {
            for (int c = 0; c < Calls; ++c) {
                const auto l = levels(t, c);
                got[t].push_back(classifier.Classify(Batch(l, 8), static_cast<int>(l.size()), 8));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    // Joined first, compared afterwards: reading the results while a thread still appends would be
    // a data race. A mixed-up answer shows as a wrong length or a wrong score.
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace halvorn
