/*
 * Checks how doubles and integers are stored in JSON and read back, including the doubles JSON has
 * no number for, and the exact messages for values that do not fit.
 */
#include "common/JsonNumbers.h"

#include "common/ReaderErrors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>

namespace halvorn {
namespace {

using Json = nlohmann::ordered_json;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr double Infinity = std::numeric_limits<double>::infinity();

TEST(JsonNumbers, NonFiniteDoublesTravelAsTexts) {
    EXPECT_EQ(JsonDouble(std::numeric_limits<double>::quiet_NaN()), Json("NaN"));
    EXPECT_EQ(JsonDouble(Infinity), Json("Infinity"));
    EXPECT_EQ(JsonDouble(-Infinity), Json("-Infinity"));
    EXPECT_EQ(JsonDouble(-2.5), Json(-2.5));
    // A whole value is stored as a floating-point number too, so its kind does not depend on the
    // value.
    EXPECT_TRUE(JsonDouble(3).is_number_float());

    // NaN is not equal to itself, so it cannot be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(ReadJsonDouble(Json("NaN"))));
    EXPECT_EQ(ReadJsonDouble(Json("Infinity")), Infinity);
    EXPECT_EQ(ReadJsonDouble(Json("-Infinity")), -Infinity);
    // The parser keeps 7, -7 and 1.25e-3 as three different kinds of number (unsigned, signed and
    // floating), and all of them must read as a double.
    EXPECT_EQ(ReadJsonDouble(Json::parse("7")), 7);
    EXPECT_EQ(ReadJsonDouble(Json::parse("-7")), -7);
    EXPECT_EQ(ReadJsonDouble(Json::parse("1.25e-3")), 0.00125);
}

TEST(JsonNumbers, OtherValuesAreDamagedRecords) {
    // Texts are taken for the three non-finite names only: "1.5" in quotes is refused although it
    // looks like a number.
    for (const char* text : {R"("inf")", R"("1.5")", "null", "true", "[1]"}) {
        EXPECT_THAT(
            [&] { ReadJsonDouble(Json::parse(text)); },
            ThrowsMessage<InvalidDataException>(StrEq(std::string("The stored value ") + text + " is not a number")));
    }
    // With its quotes the value is 102 characters long; the message keeps the first 60, the
    // opening quote and 59 letters, and then adds the dots.
    const std::string longText(100, 'x');
    EXPECT_THAT([&] { ReadJsonDouble(Json(longText)); },
                ThrowsMessage<InvalidDataException>(
                    StrEq("The stored value \"" + std::string(59, 'x') + "... is not a number")));
}

TEST(JsonNumbers, IntegersMustBeWholeAndInRange) {
    EXPECT_EQ(ReadJsonInt(Json::parse("2147483647")), 2147483647);
    EXPECT_EQ(ReadJsonInt(Json::parse("-2147483648")), -2147483647 - 1);
    // 1.0 is whole by value but is refused, because it is stored as a floating-point number.
    for (const char* text : {"2147483648", "-2147483649", "1.0", "\"3\"", "null"}) {
        EXPECT_THAT([&] { ReadJsonInt(Json::parse(text)); },
                    ThrowsMessage<InvalidDataException>(
                        StrEq(std::string("The stored value ") + text + " is not a whole number within range")));
    }
}

} // namespace
} // namespace halvorn
