/*
 * Checks the static helpers of ListBehaviour as plain functions, with no widget or shared fixture,
 * so the tests can run in any order. They cover moving through rows, turning a column's member
 * name into a sort key, choosing the direction after a header click, and marking the sorted
 * header. The active sort column is passed as an int cast from SortKey, with -1 for no column.
 */
#include "window/ListBehaviour.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace halvorn::app {
namespace {

TEST(ListBehaviour, StepsStopAtTheEndsAndStartFromTheNearEnd) {
    // The rows are only compared by address.
    auto* a = reinterpret_cast<FrameRow*>(0x10);
    auto* b = reinterpret_cast<FrameRow*>(0x20);
    auto* c = reinterpret_cast<FrameRow*>(0x30);
    // These pointers refer to no real objects, so Step must not dereference a row.
    const std::vector<FrameRow*> rows{a, b, c};
    EXPECT_EQ(ListBehaviour::Step(rows, a, 1), b);
    // Stepping past an end stays there instead of wrapping: c plus 1 is still c.
    EXPECT_EQ(ListBehaviour::Step(rows, c, 1), c);
    EXPECT_EQ(ListBehaviour::Step(rows, a, -1), a);
    // With no current row, the sign picks the entry point: 1 gives the first row, -1 the last.
    EXPECT_EQ(ListBehaviour::Step(rows, nullptr, 1), a);
    EXPECT_EQ(ListBehaviour::Step(rows, nullptr, -1), c);
    EXPECT_EQ(ListBehaviour::Step({}, nullptr, 1), nullptr);
}

TEST(ListBehaviour, ColumnMembersMapToTheirSortKeys) {
    struct Case {
        const char* Member;
        std::optional<SortKey> Key;
    };
    // Member names and keys can differ, as with Cloud and Glow. Matching is case-sensitive, so
    // "fwhm" yields no key although "Fwhm" does.
    const Case cases[] = {
        {"Name", SortKey::Name},        {"VerdictText", SortKey::Quality}, {"TrailEllip", SortKey::Ellipticity},
        {"TrailAngle", SortKey::Angle}, {"Fwhm", SortKey::Fwhm},           {"Stars", SortKey::Stars},
        {"Cloud", SortKey::Glow},       {"Altitude", SortKey::Altitude},   {"Reasons", SortKey::Reasons},
        {"Cnn", SortKey::Ai},           {"Exposure", std::nullopt},        {"", std::nullopt},
        {"fwhm", std::nullopt},
    };
    for (const Case& c : cases) {
        // The streamed member name identifies the failing entry, since all entries share this
        // assertion.
        EXPECT_EQ(ListBehaviour::IndexFor(QString::fromLatin1(c.Member)), c.Key) << c.Member;
    }
}

TEST(ListBehaviour, OnlyASecondClickOnAnAscendingColumnSortsDescending) {
    const int fwhm = static_cast<int>(SortKey::Fwhm);
    EXPECT_FALSE(ListBehaviour::DescendingAfterClick(SortKey::Fwhm, static_cast<int>(SortKey::Name), false));
    EXPECT_TRUE(ListBehaviour::DescendingAfterClick(SortKey::Fwhm, fwhm, false));
    EXPECT_FALSE(ListBehaviour::DescendingAfterClick(SortKey::Fwhm, fwhm, true)) << "a third click: ascending again";
    // Moving to another column starts ascending; the previous column's direction isn't carried
    // over.
    EXPECT_FALSE(ListBehaviour::DescendingAfterClick(SortKey::Stars, fwhm, false));
    EXPECT_FALSE(ListBehaviour::DescendingAfterClick(SortKey::Fwhm, -1, false)) << "a viewer order marks no column";
}

TEST(ListBehaviour, OnlyTheActiveColumnsHeaderCarriesTheDirection) {
    const int fwhm = static_cast<int>(SortKey::Fwhm);
    EXPECT_EQ(ListBehaviour::HeaderText("FWHM", "Fwhm", fwhm, false), QStringLiteral("FWHM  ▲"));
    EXPECT_EQ(ListBehaviour::HeaderText("FWHM", "Fwhm", fwhm, true), QStringLiteral("FWHM  ▼"));
    EXPECT_EQ(ListBehaviour::HeaderText("Stars", "Stars", fwhm, false), QStringLiteral("Stars"));
    // The active column is matched through the member's sort key: "Cloud" resolves to Glow, so it
    // gets the arrow.
    EXPECT_EQ(ListBehaviour::HeaderText("Cloud", "Cloud", static_cast<int>(SortKey::Glow), true),
              QStringLiteral("Cloud  ▼"));
    EXPECT_EQ(ListBehaviour::HeaderText("FWHM", "Fwhm", -1, false), QStringLiteral("FWHM"));
}

} // namespace
} // namespace halvorn::app
