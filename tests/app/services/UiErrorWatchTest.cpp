/*
 * Feeds UiErrorWatch made-up time points and signature texts and checks the Outcome it returns:
 * whether the error is the first of its kind, and whether it belongs to a storm. Record gets the
 * time as an argument, so hours can pass without waiting.
 */
#include "services/UiErrorWatch.h"

#include <gtest/gtest.h>

namespace halvorn::app {

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in the namespace of
// UiErrorWatch, outside the unnamed one.
inline void PrintTo(const UiErrorWatch::Outcome& value, std::ostream* out) {
    *out << value.ToString();
}

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Outcome = UiErrorWatch::Outcome;

const auto Start = std::chrono::steady_clock::time_point() + std::chrono::hours(1);

TEST(UiErrorWatch, TheFirstErrorOfEachSignatureIsReportedAndRepeatsAreNot) {
    UiErrorWatch watch;
    EXPECT_EQ(watch.Record(Start, "std::runtime_error|a"), (Outcome{.FirstOfItsKind = true}));
    EXPECT_EQ(watch.Record(Start + seconds(1), "std::runtime_error|a"), Outcome{});
    EXPECT_EQ(watch.Record(Start + seconds(2), "std::runtime_error|b"), (Outcome{.FirstOfItsKind = true}));
    // Five hours later the signature is still known: it does not lapse with the ten-second window.
    EXPECT_EQ(watch.Record(Start + std::chrono::hours(5), "std::runtime_error|a"), Outcome{});
}

TEST(UiErrorWatch, TheSixteenthErrorWithinTenSecondsIsAStorm) {
    UiErrorWatch watch;
    for (int i = 0; i < 15; ++i) {
        EXPECT_FALSE(watch.Record(Start + milliseconds(600 * i), "same").Storm) << i;
    }
    // The sixteenth call comes 600 ms * 15 = 9 s after the first, inside the window.
    EXPECT_TRUE(watch.Record(Start + milliseconds(600 * 15), "same").Storm);
    // A storm remembers no signature.
    EXPECT_TRUE(watch.Record(Start + milliseconds(600 * 16), "new").Storm);
}

TEST(UiErrorWatch, ErrorsSpacedMoreThanTenSecondsApartNeverMakeAStorm) {
    UiErrorWatch watch;
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(watch.Record(Start + milliseconds(10001) * i, "same").Storm) << i;
    }
    // Exactly ten seconds apart still counts as within the window: sixteen of them are a storm.
    UiErrorWatch edge;
    for (int i = 0; i < 15; ++i) {
        edge.Record(Start + milliseconds(625) * i, "same");
    }
    EXPECT_TRUE(edge.Record(Start + seconds(10), "same").Storm);
}

} // namespace
} // namespace halvorn::app
