/*
 * Checks the ISO text form of DateTimeStamp both ways: Parse takes several shortened forms,
 * ToString writes the full one, and text outside the format gives an empty result.
 */
#include "settings/DateTimeStamp.h"

#include "SettingsPrinters.h"

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

TEST(DateTimeStamp, WritesIsoTextWithTheFractionOnlyWhenThereIsOne) {
    EXPECT_EQ(DateTimeStamp{}.ToString(), "0001-01-01T00:00:00");
    // A fraction keeps at most seven digits and is cut, not rounded: .123456789 becomes .1234567.
    // Trailing zeros go, missing seconds become 00, and an offset of hours alone gains :00.
    const std::pair<const char*, const char*> cases[] = {
        {"2025-03-02T23:41:07.1234567+01:00", "2025-03-02T23:41:07.1234567+01:00"},
        {"2025-03-02T23:41:07.5000000-05:30", "2025-03-02T23:41:07.5-05:30"},
        {"2025-03-02T23:41:07Z", "2025-03-02T23:41:07Z"},
        {"2025-03-02T23:41:07.000", "2025-03-02T23:41:07"},
        {"2025-03-02T23:41", "2025-03-02T23:41:00"},
        {"2025-03-02", "2025-03-02T00:00:00"},
        {"2024-02-29T12:00:00.123456789+14:00", "2024-02-29T12:00:00.1234567+14:00"},
        {"9999-12-31T23:59:59.9999999", "9999-12-31T23:59:59.9999999"},
        {"2025-03-02T23:41:07+02", "2025-03-02T23:41:07+02:00"},
    };
    for (const auto& [text, written] : cases) {
        const auto stamp = DateTimeStamp::Parse(text);
        ASSERT_TRUE(stamp) << text;
        EXPECT_EQ(stamp->ToString(), written) << text;
        EXPECT_EQ(DateTimeStamp::Parse(stamp->ToString()), stamp) << text;
    }
    EXPECT_EQ(DateTimeStamp::Parse("0001-01-01T00:00:00"), DateTimeStamp{});
}

TEST(DateTimeStamp, RefusesTextThatIsNoIsoDateTime) {
    // Some of these sit right beside accepted values: 29 February passes in 2024 but not in 2023,
    // and the offset +14:00 passes but not +15:00. A time needs its minutes, so an hour alone is
    // refused.
    for (const char* text :
         {"", "yesterday", "2025-3-2", "2025-02-30", "2023-02-29", "0000-01-01", "2025-13-01", "2025-03-02T24:00",
          "2025-03-02T23:60", "2025-03-02T23:41:60", "2025-03-02T23:41:07.", "2025-03-02 23:41:07",
          "2025-03-02T23:41:07+15:00", "2025-03-02T23:41:07+01:60", "2025-03-02T23:41:07Zjunk", "2025-03-02T23"}) {
        EXPECT_FALSE(DateTimeStamp::Parse(text)) << text;
    }
}

} // namespace
} // namespace halvorn::app
