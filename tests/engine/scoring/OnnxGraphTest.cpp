/*
 * Reads the declared inputs and outputs out of model files and checks that damaged bytes are
 * refused with one kind of exception. Models are written to a temporary folder, loaded as raw
 * bytes and passed to the reader, which needs no inference runtime for this.
 */
#include "scoring/OnnxGraph.h"

#include "common/ReaderErrors.h"
#include "support/ScoringModels.h"
#include "support/ScoringPrinters.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <vector>

namespace halvorn {
namespace {

std::vector<std::byte> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    // A char does not convert to std::byte implicitly, so each one is cast.
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

TEST(OnnxGraph, ReadsTheDeclaredInputsAndOutputs) {
    testing::TempDir folder;
    testing::WriteScoringModel(folder / "open.onnx", {});
    testing::WriteScoringModel(folder / "fixed.onnx", {.DeclaredSide = 64, .Classes = 3});
    testing::WriteScoringModel(folder / "old.onnx", {.Kind = testing::ScoringModelKind::WeightsAsInputs});
    testing::WriteScoringModel(folder / "constant.onnx", {.Kind = testing::ScoringModelKind::NoInputs});

    // Element type 1 is a 32-bit float in ONNX, and -1 stands for a dimension the model leaves
    // open, here the number of patches.
    const OnnxValueInfo scores{.Name = "scores", .ElementType = 1, .Dims = std::vector<std::int64_t>{-1, 2}};
    EXPECT_EQ(
        OnnxGraph::Read(ReadBytes(folder / "open.onnx")),
        (OnnxGraph{.Inputs = {{.Name = "patches", .ElementType = 1, .Dims = std::vector<std::int64_t>{-1, 3, -1, -1}}},
                   .Outputs = {scores}}));
    EXPECT_EQ(
        OnnxGraph::Read(ReadBytes(folder / "fixed.onnx")),
        (OnnxGraph{.Inputs = {{.Name = "patches", .ElementType = 1, .Dims = std::vector<std::int64_t>{-1, 3, 64, 64}}},
                   .Outputs = {{.Name = "scores", .ElementType = 1, .Dims = std::vector<std::int64_t>{-1, 3}}}}));
    // Weights listed among the inputs are not inputs a caller feeds.
    EXPECT_EQ(OnnxGraph::Read(ReadBytes(folder / "old.onnx")).Inputs,
              (std::vector<OnnxValueInfo>{
                  {.Name = "patches", .ElementType = 1, .Dims = std::vector<std::int64_t>{-1, 3, -1, -1}}}));
    const auto constant = OnnxGraph::Read(ReadBytes(folder / "constant.onnx"));
    // A graph without inputs still reads here; refusing it is left to the classifier.
    EXPECT_TRUE(constant.Inputs.empty());
    EXPECT_EQ(constant.Outputs.size(), 1U);
}

TEST(OnnxGraph, RefusesDamagedModelsWithoutReadingPastThem) {
    testing::TempDir folder;
    testing::WriteScoringModel(folder / "model.onnx", {});
    const auto whole = ReadBytes(folder / "model.onnx");
    ASSERT_FALSE(whole.empty());
    // Every shortened copy either still reads (the cut fell between top-level fields) or is refused as damaged.
    int refused = 0;
    // Stops one byte short of the whole file, so each copy tried lacks something.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        try {
            OnnxGraph::Read(std::span(whole).first(length));
        } catch (const InvalidDataException& error) {
            ++refused;
            EXPECT_TRUE(std::string(error.what()).starts_with("The model file is not a well-formed ONNX model ("))
                << error.what();
        }
    }
    // Keeps the loop honest: if the reader accepted nearly anything, no exception would be thrown
    // and the checks in the handler would never run.
    EXPECT_GT(refused, static_cast<int>(whole.size()) / 2);

    // 0x0B is 00001 011 in binary: the upper bits give field 1, the lower three wire type 3.
    const std::vector<std::byte> groupField{std::byte{0x0B}}; // field 1, a start-group wire type
    EXPECT_THROW(OnnxGraph::Read(groupField), InvalidDataException);
    // The top bit of each byte says that another follows. A varint has at most ten bytes, so
    // twelve of these never form a number.
    std::vector<std::byte> longNumber(12, std::byte{0xFF});
    EXPECT_THROW(OnnxGraph::Read(longNumber), InvalidDataException);
    try {
        OnnxGraph::Read({});
        ADD_FAILURE() << "an empty file has no graph";
    } catch (const InvalidDataException& error) {
        // No bytes at all is a valid message without fields, so the complaint is the absent graph
        // and not a broken field.
        EXPECT_STREQ(error.what(), "The model file is not a well-formed ONNX model (it has no graph)");
    }
}

} // namespace
} // namespace halvorn
