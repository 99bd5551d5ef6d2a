#include "common/JsonText.h"

#include "common/EchoedText.h"
#include "common/ReaderErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace halvorn {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::string NestedArrays(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string NestedObjects(std::size_t depth) {
    std::string text;
    for (std::size_t level = 0; level < depth; ++level) {
        text += R"({"a":)";
    }
    text += "1";
    return text + std::string(depth, '}');
}

const std::string TooDeep = "The stored record is not valid JSON (it nests deeper than 64 levels)";

TEST(JsonText, NestingUpToTheLimitIsRead) {
    EXPECT_NO_THROW(ParseJsonText(NestedArrays(MostJsonDepth)));
    EXPECT_NO_THROW(ParseJsonText(R"({"Path":)" + NestedObjects(MostJsonDepth - 1) + "}"));
}

// A record nested tens of thousands of levels deep (a damaged database row) is refused before anything walks it,
// which would overflow the stack.
TEST(JsonText, DeeperNestingIsRefusedAsInvalidData) {
    for (const std::string& text :
         {NestedArrays(MostJsonDepth + 1), R"({"Path":)" + NestedArrays(100'000) + "}", NestedObjects(100'000),
          std::string(100'000, '['), R"({"Path":)" + NestedObjects(MostJsonDepth) + "}"}) {
        EXPECT_THAT([&] { ParseJsonText(text); }, ThrowsMessage<InvalidDataException>(StrEq(TooDeep)))
            << text.substr(0, 40);
    }
}

// A refused value is quoted by its kind when it is a list or an object, so that no message walks or prints a
// value nested or sized without end; a scalar is shown cut.
TEST(JsonText, RefusedValuesAreQuotedShort) {
    EXPECT_EQ(EchoedJson(nlohmann::ordered_json::parse(NestedArrays(MostJsonDepth))), "a list");
    EXPECT_EQ(EchoedJson(nlohmann::ordered_json::parse(R"({"a": [1, 2]})")), "an object");
    EXPECT_EQ(EchoedJson(nlohmann::ordered_json(1.5)), "1.5");
    EXPECT_EQ(EchoedJson(nlohmann::ordered_json(nullptr)), "null");
    EXPECT_EQ(EchoedJson(nlohmann::ordered_json(std::string(500, 'x'))).size(), EchoLimit + std::string("…").size());
}

} // namespace
} // namespace halvorn
