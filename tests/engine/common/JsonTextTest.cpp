#include "common/JsonText.h"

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

} // namespace
} // namespace halvorn
