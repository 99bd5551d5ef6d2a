/*
 * Checks the text format that carries a list of files and links: Compose ends each item with CR
 * LF, and Lines splits the text again, accepting looser input than Compose writes. An empty text
 * is a valid message with no items, whereas nullopt means refused.
 */
#include "services/InstanceMessage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using ::testing::ElementsAre;
using ::testing::Optional;

TEST(InstanceMessage, ComposedMessageReadsBackAndAnyLineEndCounts) {
    const std::vector<std::string> items{"orbisk://signin?code=1", "/frames/a b.fits", "/frames/ü.fit"};
    EXPECT_EQ(InstanceMessage::Compose(items), "orbisk://signin?code=1\r\n/frames/a b.fits\r\n/frames/ü.fit\r\n");
    EXPECT_THAT(InstanceMessage::Lines(InstanceMessage::Compose(items)), Optional(items));
    // A byte-order mark, blank lines and lone CR or LF ends.
    EXPECT_THAT(InstanceMessage::Lines("\xEF\xBB\xBF/a.fits\n\n  \r/b.fits\r/c.fits"),
                Optional(ElementsAre("/a.fits", "/b.fits", "/c.fits")));
    EXPECT_THAT(InstanceMessage::Lines(""), Optional(ElementsAre()));
}

// Blank lines count towards the limit even though they are left out of the result. Exactly
// MaxLines line ends pass; one more character starts a further line.
TEST(InstanceMessage, MoreThanTheLineLimitIsRefused) {
    std::string atLimit;
    for (std::size_t i = 0; i < InstanceMessage::MaxLines; ++i) {
        atLimit += "\r\n";
    }
    EXPECT_TRUE(InstanceMessage::Lines(atLimit).has_value());
    EXPECT_FALSE(InstanceMessage::Lines(atLimit + "x").has_value());
}

} // namespace
} // namespace halvorn::app
