/*
 * Checks how stored stacks become the cards for recent work: which are picked, in what order and
 * with what texts. Build takes parsed stacks in arbitrary order, puts color pictures first, then
 * the newest, and cuts the list at the given count. Two small functions bound how many cards are
 * kept and how many stacks are read.
 */
#include "viewmodels/stack/RecentStackCards.h"

#include "viewmodels/records/StackFrameSets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

// Each call takes its own current time, but the ages differ by whole hours, so the order holds.
// The caption carries a list of left out files after the \x1f separator, which must not reach the
// card's tip.
RecentStackCards::Parsed Stack(const std::string& name, std::chrono::hours age, StackEntries::ParsedStack parsed,
                               bool kept = false) {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return {StackEntry{.Key = name,
                       .Path = "/s/" + name + ".fits",
                       .Kept = kept,
                       .Frames = 12,
                       .Caption = "Stack of 12 frames\x1fleft.fits (odd size)",
                       .Created = now - age},
            std::move(parsed)};
}

TEST(RecentStackCards, ColourPicturesComeFirstThenTheNewestUpToTheCount) {
    std::vector<RecentStackCards::Parsed> stacks{
        Stack("new", 1h, {.Target = "M 31", .Filter = "Ha", .Date = "2024-09-01"}),
        Stack("old colour", 50h, {.Target = "M 31", .Filter = "HOO (Ha + OIII)", .IsColour = true}),
        Stack("newer", 0h, {.Target = "", .Filter = "L", .Set = StackFrameSets::All}),
        Stack("kept", 2h, {.Target = "M 42", .Filter = "", .Date = "2024-01-02"}, true),
        Stack("oldest", 90h, {.Target = "M 1"}),
    };
    // The color picture leads despite its 50 hours, then come 0, 1 and 2 hours; the one of 90
    // hours falls off as the fifth.
    const auto cards = RecentStackCards::Build(stacks, 4);
    ASSERT_EQ(cards.size(), 4U);
    std::vector<std::string> order;
    for (const auto& card : cards) {
        order.push_back(card.Entry.Key);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"old colour", "newer", "new", "kept"}));
    EXPECT_EQ(cards[0].Badge, "HOO (Ha + OIII)");
    EXPECT_EQ(cards[1].Badge, "All frames");
    EXPECT_EQ(cards[1].Target, "Stack");
    // No set was given for this stack, and the default reads as good frames. A kept stack shows
    // Saved instead.
    EXPECT_EQ(cards[2].Badge, "Good");
    EXPECT_EQ(cards[2].Subtitle, "Ha · 12 frames · 2024-09-01");
    EXPECT_EQ(cards[2].Tip, "M 31 · Ha\nStack of 12 frames\nClick to open and annotate this stack.");
    EXPECT_EQ(cards[3].Badge, "Saved");
    EXPECT_FALSE(cards[3].HasFilter);
    EXPECT_EQ(cards[0].Tip.endsWith("this color picture."), true);
}

// Zero and negative counts fall back to 12, and 80 is cut to 50. More stacks are read than shown,
// 24 for 4 cards, which gives older color pictures a chance to be among them.
TEST(RecentStackCards, TheKeptCountIsTwelveByDefaultAndAtMostFifty) {
    EXPECT_EQ(RecentStackCards::KeptCount(0), 12);
    EXPECT_EQ(RecentStackCards::KeptCount(-3), 12);
    EXPECT_EQ(RecentStackCards::KeptCount(80), 50);
    EXPECT_EQ(RecentStackCards::KeptCount(8), 8);
    EXPECT_EQ(RecentStackCards::ReadCount(4), 24);
    EXPECT_EQ(RecentStackCards::ReadCount(12), 36);
}

} // namespace
} // namespace halvorn::app
