/*
 * Checks how frames are grouped into nights and rigs, and how a frame's star width is judged
 * against the best its rig has reached. Small builders make frames with just the fields a rule
 * reads, and each test hands them to SessionRules and compares the keys, widths or findings that
 * come back. The width tests build on each other: scales are clustered into rigs, a rig yields a
 * floor, the floor limits the altitude correction, and the corrected widths feed the rig baseline.
 * The rules take lists of pointers, so the vectors of frames must stay alive and unresized while
 * those lists are in use.
 */
#include "grading/SessionRules.h"

#include "common/NumberCulture.h"
#include "support/RecordPrinters.h"
#include "support/UserFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {
namespace {

using testing::ScopedVariable;

// Puts the computer's clock in another zone for the life of the object.
class ScopedTimeZone {
public:
    // The C library takes over a changed TZ when tzset runs, so the call has to come after m_zone
    // has set the variable.
    explicit ScopedTimeZone(const std::string& zone) : m_zone("TZ", zone) { tzset(); }

private:
    // The second tzset sits in a member because the destructor body of ScopedTimeZone would run
    // before m_zone is destroyed, and so would read the temporary zone again.
    struct ResetOnExit {
        ~ResetOnExit() { tzset(); }
    };
    // Members are destroyed in reverse order of declaration, so moving this below m_zone would
    // leave the C library on the test's zone.
    ResetOnExit m_reset; // destroyed after m_zone has put the old zone back
    ScopedVariable m_zone;
};

// The fixed texts here are the ones KeyOf spells out, so the two must be changed together. Only
// the date varies, and std::nullopt stands for a frame without one.
FrameResult Session(std::optional<std::string> dateObs) {
    FrameResult frame;
    frame.Instrument = "ZWO ASI2600MM";
    frame.Object = "M 42";
    frame.Filter = "Ha";
    frame.ExpTime = "300";
    frame.DateObs = std::move(dateObs);
    return frame;
}

std::string KeyOf(std::string_view night) {
    // The literal is split before 300 because a hex escape takes every hex digit that follows:
    // joined up, \x1f300 would be read as one character. The H of Ha is no hex digit, so that part
    // needs no split.
    return "ZWO ASI2600MM\x1fM 42\x1fHa\x1f"
           "300\x1f" +
           std::string(night);
}

TEST(SessionKey, FramesAfterMidnightBelongToTheEveningsNight) {
    // A night runs from noon to noon and is named after the day it starts on, so 22:00 on the 14th
    // and 02:00 on the 15th share a key. Fractions of a second are accepted.
    for (const char* time : {"2026-03-14T22:00:00", "2026-03-14T23:00:00", "2026-03-15T00:00:00",
                             "2026-03-15T01:00:00.5", "2026-03-15T02:00:00"}) {
        EXPECT_EQ(SessionRules::SessionKey(Session(time)), KeyOf("2026-03-14")) << time;
    }
    // Noon itself already opens the new night.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-03-15T12:00:00")), KeyOf("2026-03-15"));
    // A date without a time counts as midnight, which belongs to the evening before.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-03-15")), KeyOf("2026-03-14"));
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-01-01T03:00:00")), KeyOf("2025-12-31"));
}

TEST(SessionKey, TextsStandAsWrittenAndMissingOnesAreEmpty) {
    FrameResult frame = Session("2026-03-14T22:00:00");
    FrameResult decimal = frame;
    decimal.ExpTime = "300.0";
    // Exposure times are compared as text, so 300 and 300.0 form two sessions although the numbers
    // are equal.
    EXPECT_NE(SessionRules::SessionKey(frame), SessionRules::SessionKey(decimal));

    FrameResult bare;
    bare.Filter = "L";
    // Missing fields leave their separators in place. Without them, a lone filter L could not be
    // told from a lone object L.
    EXPECT_EQ(SessionRules::SessionKey(bare), "\x1f\x1fL\x1f\x1f");
}

TEST(SessionKey, ADateThatCannotBeReadGivesItsFirstTenCharacters) {
    EXPECT_EQ(SessionRules::SessionKey(Session("15/03/2026 22:00")), KeyOf("15/03/2026"));
    // There is no 30 February, so the text counts as unreadable and its date is kept without a
    // step back or forward.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-02-30T22:00:00")), KeyOf("2026-02-30"));
    // With nine characters the text is too short to supply ten, which gives an empty night, not a
    // shortened one.
    EXPECT_EQ(SessionRules::SessionKey(Session("yesterday")), KeyOf(""));
    EXPECT_EQ(SessionRules::SessionKey(Session(std::nullopt)), KeyOf(""));
    // The evening before the first day of the calendar does not exist.
    EXPECT_EQ(SessionRules::SessionKey(Session("0001-01-01T05:00:00")), KeyOf("0001-01-01"));
}

TEST(SessionKey, TheNightOfADateObsText) {
    // The same rules without the rest of the key. The nine characters of 2024-03-1 give nothing,
    // while 10 March 2024 is cut after its tenth character, the first digit of the year.
    const std::pair<std::optional<std::string>, std::string> table[] = {
        {"2024-03-10T01:30:00", "2024-03-09"},
        {"2024-03-10T12:00:00", "2024-03-10"},
        {"2024-03-10", "2024-03-09"},
        {"2024-03-1", ""},
        {"10 March 2024", "10 March 2"},
        {"", ""},
        {std::nullopt, ""},
    };
    for (const auto& [dateObs, night] : table) {
        // The placeholder keeps a missing date apart from an empty one in the failure message.
        EXPECT_EQ(SessionRules::NightOf(dateObs), night) << dateObs.value_or("(missing)");
    }
}

TEST(SessionKey, ACorrectedTargetStandsInForObject) {
    const FrameResult frame = Session("2026-03-14T22:00:00");
    FrameResult renamed = frame;
    renamed.Object = "Orion Nebula";
    // The second argument replaces Object in the key, so a renamed frame stays in the session of
    // its old name.
    EXPECT_EQ(SessionRules::SessionKey(renamed, "M 42"), SessionRules::SessionKey(frame));
    // An empty replacement still counts as one: the field becomes empty and does not fall back to
    // M 42.
    EXPECT_EQ(SessionRules::SessionKey(frame, ""), "ZWO ASI2600MM\x1f\x1fHa\x1f"
                                                   "300\x1f"
                                                   "2026-03-14");
}

TEST(SessionKey, AZonedTimeIsTakenOnThisComputersClock) {
    const ScopedTimeZone zone("AEST-10"); // ten hours ahead of universal time, no daylight saving
    // 10:00 universal time is 20:00 here: the evening of the 15th, where the written clock would say the 14th.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-03-15T10:00:00Z")), KeyOf("2026-03-15"));
    // 15:00 at five hours ahead is 10:00 universal time, so this is the same moment as the line
    // before and gives the same night.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-03-15T15:00:00+05:00")), KeyOf("2026-03-15"));
    // Without a zone the clock is read as written: 10:00 is before noon and belongs to the 14th.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-03-15T10:00:00")), KeyOf("2026-03-14"));
    // 23:00 universal time is 09:00 of the 16th here: still the night of the 15th.
    EXPECT_EQ(SessionRules::SessionKey(Session("2026-03-15T23:00:00Z")), KeyOf("2026-03-15"));
}

FrameResult Scaled(std::optional<std::string> instrument, std::optional<double> scale) {
    FrameResult frame;
    frame.Instrument = std::move(instrument);
    frame.PixelScale = scale;
    return frame;
}

TEST(SessionRules, RigKeysClusterEachCamerasScalesInRunsOfTwoPercent) {
    // Sorted, camera A has 1.0, 1.01, 1.03, 1.052 and 1.5. Each scale is compared with its
    // neighbour, not with the start of the run: 1.03 is 3% above 1.0 but under 2% above 1.01, so
    // it joins. 1.052 is 2.1% above 1.03 and starts a new run. The smallest scale of a run names
    // the rig.
    std::vector<FrameResult> frames{Scaled("A", 1.03),         Scaled("A", 1.0),          Scaled("B", 1.0),
                                    Scaled("A", 1.5),          Scaled("A", 1.01),         Scaled("A", 1.052),
                                    Scaled(std::nullopt, 2.0), Scaled("A", std::nullopt), Scaled("A", 0.0)};
    std::vector<const FrameResult*> list;
    for (const auto& frame : frames) {
        list.push_back(&frame);
    }
    const auto rigs = SessionRules::RigKeys(list);
    // A missing instrument becomes an empty name, but a missing or zero scale leaves the frame out
    // of the result altogether.
    const std::vector<std::optional<Rig>> expected{Rig{"A", 1.0}, Rig{"A", 1.0}, Rig{"B", 1.0},
                                                   Rig{"A", 1.5}, Rig{"A", 1.0}, Rig{"A", 1.052},
                                                   Rig{"", 2.0},  std::nullopt,  std::nullopt};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The result is keyed by the address of the frame, so the lookup needs the same objects
        // that were passed in.
        const auto found = rigs.find(&frames[i]);
        const std::optional<Rig> rig = found == rigs.end() ? std::nullopt : std::optional<Rig>(found->second);
        EXPECT_EQ(rig, expected[i]) << i;
    }
}

FrameResult Measured(std::string instrument, double fwhmPx, double scale, std::optional<double> airmass = {}) {
    FrameResult frame = Scaled(std::move(instrument), scale);
    // A star count above zero is needed for the frame to count in floors and baselines.
    frame.NStars = 100;
    frame.PsfFwhm = fwhmPx;
    frame.Airmass = airmass;
    return frame;
}

TEST(SessionRules, InstrumentFloorIsAShareOfTheRigsTenthPercentileFwhm) {
    std::vector<FrameResult> frames;
    for (int i = 0; i < 11; ++i) {
        // With eleven evenly spaced widths the tenth percentile falls exactly on the second one,
        // 2.1, so the expected floor is 0.6 x 2.1 = 1.26.
        frames.push_back(Measured("A", 2.0 + 0.1 * i, 1.0)); // 2.0 ... 3.0 arcseconds
    }
    frames.push_back(Measured("B", 4.0, 2.0));
    // If this frame counted, its 2 arcseconds would pull the percentile of B below 8.0.
    FrameResult starless = Measured("B", 1.0, 2.0);
    starless.NStars = 0;
    frames.push_back(starless);
    std::vector<const FrameResult*> list;
    for (const auto& frame : frames) {
        list.push_back(&frame);
    }
    RuleSettings settings;
    const auto floors = SessionRules::InstrumentFloors(list, settings, [](const FrameResult& frame) {
        // The scale is read without a check, which holds because Measured sets one on each frame
        // here.
        return Rig{frame.Instrument.value_or(""), *frame.PixelScale};
    });
    ASSERT_EQ(floors.size(), 2U);
    EXPECT_NEAR(floors.at(Rig{"A", 1.0}), 0.6 * 2.1, 1e-9);
    // Widths are turned into arcseconds first: 4.0 px at a scale of 2.0 is 8.0.
    EXPECT_NEAR(floors.at(Rig{"B", 2.0}), 0.6 * 8.0, 1e-9);
}

TEST(SessionRules, ZenithFwhmTakesTheSeeingBackToTheZenith) {
    // Without an airmass, or with an airmass of 1, the width comes back unchanged.
    EXPECT_EQ(SessionRules::ZenithFwhm(Measured("A", 3.0, 1.0), 1.0), 3.0);
    EXPECT_EQ(SessionRules::ZenithFwhm(Measured("A", 3.0, 1.0, 1.0), 1.0), 3.0);
    EXPECT_NEAR(*SessionRules::ZenithFwhm(Measured("A", 3.0, 1.0, 2.0), 0.0), 3.0 / std::pow(2.0, 0.6), 1e-12);
    EXPECT_NEAR(*SessionRules::ZenithFwhm(Measured("A", 3.0, 1.0, 2.0), 0.0), 1.98, 0.005);
    // Only the part above the floor is seeing.
    const double d = std::pow(2.0, 0.6);
    // Widths add in squares: 3.0² - 1.8² = 5.76 is the seeing part. It alone is divided by the
    // squared airmass factor, then the floor's square is added back, giving about 2.40.
    EXPECT_NEAR(*SessionRules::ZenithFwhm(Measured("A", 3.0, 1.0, 2.0), 1.8), std::sqrt(1.8 * 1.8 + 5.76 / (d * d)),
                1e-12);
    // Airmasses above 3 count as 3, and no more than 5 arcseconds times the airmass factor is seeing.
    const double d3 = std::pow(3.0, 0.6);
    EXPECT_NEAR(*SessionRules::ZenithFwhm(Measured("A", 3.0, 1.0, 6.0), 0.0), 3.0 / d3, 1e-12);
    const double s = 5 * d3;
    // The cap s is about 9.67 arcseconds, so of the 20 measured only that much shrinks, to 5. The
    // remainder, 400 - s², is kept as it is, giving about 18.2.
    EXPECT_NEAR(*SessionRules::ZenithFwhm(Measured("A", 20.0, 1.0, 3.0), 0.0), std::sqrt(400 - s * s + 25), 1e-9);
    // A scale or a width of zero yields no value instead of a width of zero.
    EXPECT_EQ(SessionRules::ZenithFwhm(Measured("A", 3.0, 0.0, 2.0), 0.0), std::nullopt);
    EXPECT_EQ(SessionRules::ZenithFwhm(Measured("A", 0.0, 1.0, 2.0), 0.0), std::nullopt);
}

FrameResult Filtered(std::optional<std::string> filter, double fwhmArcsec) {
    // At a scale of 1.0 pixels and arcseconds are the same number, and with no airmass set the
    // altitude correction changes nothing.
    FrameResult frame = Measured("Cam", fwhmArcsec, 1.0);
    frame.Filter = std::move(filter);
    return frame;
}

// The rig baseline of tonight's frames against them and the history, all of one rig, with no floor.
void RunBaseline(std::vector<FrameResult>& tonight, const std::vector<FrameResult>& history,
                 const RuleSettings& settings = {}) {
    std::vector<FrameResult*> frames;
    std::vector<const FrameResult*> all;
    for (auto& frame : tonight) {
        frames.push_back(&frame);
        // Tonight's frames also count towards the baseline they are judged by, which matters for
        // the frame counts in the tests below.
        all.push_back(&frame);
    }
    for (const auto& frame : history) {
        all.push_back(&frame);
    }
    SessionRules::ApplyRigBaseline(
        frames, all, settings, [](const FrameResult& frame) { return SessionRules::ZenithFwhm(frame, 0); },
        [](const FrameResult&) {
            return Rig{"Cam", 1.0};
        },
        NumberCulture::Invariant());
}

std::vector<FrameResult> History(int count, std::optional<std::string> filter = "L") {
    std::vector<FrameResult> history;
    for (int i = 0; i < count; ++i) {
        // The widths cycle through 2.00, 2.05, 2.10, 2.15 and 2.20, so a fifth of the history sits
        // at the best value.
        history.push_back(Filtered(filter, 2.0 + 0.05 * (i % 5)));
    }
    return history;
}

TEST(SessionRules, RigBaselineFindsFramesSoftForTheirRig) {
    // Without a filter the frames share the empty filter key, whose factor is 1, and no filter is named.
    std::vector<FrameResult> tonight{Filtered(std::nullopt, 2.1), Filtered(std::nullopt, 3.6)};
    tonight[0].RigFwhmRatio = 9.0; // left over from an earlier run
    RunBaseline(tonight, History(20, std::nullopt));
    // The best of the 22 frames is 2.0, so 2.1 gives 1.05 in place of the stale 9.0. That is too
    // little to be called soft, while 3.6 gives 1.8 and is.
    EXPECT_EQ(tonight[0].RigFwhmRatio, 1.05);
    EXPECT_THAT(tonight[0].Reasons, ::testing::IsEmpty());
    EXPECT_EQ(tonight[1].RigFwhmRatio, 1.8);
    EXPECT_THAT(tonight[1].Reasons, ::testing::ElementsAre("soft for this rig (FWHM 3.6\u2033, 3.6\u2033 allowing for "
                                                           "altitude - 1.80\u00d7 its best of 2.0\u2033)"));
    EXPECT_EQ(tonight[1].RejectedFor, IssueClass::Soft);
    // A soft frame is rejected but, unlike a trailed one, not marked unusable.
    EXPECT_FALSE(tonight[1].Unusable);

    RuleSettings off;
    // A ratio of zero switches the check off, and the run still clears the ratio stored by the run
    // before.
    off.RigSoftRatio = 0;
    RunBaseline(tonight, History(20, std::nullopt), off);
    EXPECT_EQ(tonight[0].RigFwhmRatio, std::nullopt);
}

TEST(SessionRules, RigBaselineNeedsEnoughFramesOfTheRig) {
    std::vector<FrameResult> tonight{Filtered("L", 2.1), Filtered("L", 4.0)};
    // Two frames tonight and 17 in the history make 19, which is too few, although 4.0 is twice
    // the best width.
    RunBaseline(tonight, History(17));
    EXPECT_EQ(tonight[1].RigFwhmRatio, std::nullopt);
    EXPECT_THAT(tonight[1].Reasons, ::testing::IsEmpty());
    // Frames without stars do not count.
    std::vector<FrameResult> history = History(19);
    // One starless frame brings 19 + 1 down to 19 that count.
    history[0].NStars = 0;
    std::vector<FrameResult> one{Filtered("L", 4.0)};
    RunBaseline(one, history);
    EXPECT_EQ(one[0].RigFwhmRatio, std::nullopt);
}

TEST(SessionRules, RigBaselineAllowsForFiltersWithFramesEnough) {
    std::vector<FrameResult> history;
    for (int i = 0; i < 30; ++i) {
        history.push_back(Filtered("L", 2.0));
    }
    for (int i = 0; i < 12; ++i) {
        history.push_back(Filtered("Ha", 4.0)); // twice the rig's median: the factor stops at 1.6
    }
    // The rig's median is 2.0. For Ha the capped factor turns 5.6 into 3.5, which is 1.75 times
    // the best of 2.0, and the text shows that best scaled back up: 2.0 x 1.6 = 3.2. For O, a
    // factor of 2.4 / 2.0 = 1.2 would have brought the ratio down to about 1.46, but with too few
    // frames it is judged at factor 1 and the text names no filter.
    std::vector<FrameResult> tonight{Filtered("Ha", 5.6), Filtered("O", 3.5)};
    for (int i = 0; i < 8; ++i) {
        history.push_back(Filtered("O", 2.4)); // 9 frames in all: too few for a factor of its own
    }
    RunBaseline(tonight, history);
    EXPECT_EQ(tonight[0].RigFwhmRatio, 1.75);
    EXPECT_THAT(tonight[0].Reasons, ::testing::ElementsAre("soft for this rig (FWHM 5.6\u2033, 5.6\u2033 allowing for "
                                                           "altitude - 1.75\u00d7 its best of 3.2\u2033 in Ha)"));
    EXPECT_THAT(tonight[1].Reasons, ::testing::ElementsAre("soft for this rig (FWHM 3.5\u2033, 3.5\u2033 allowing for "
                                                           "altitude - 1.75\u00d7 its best of 2.0\u2033)"));
}

} // namespace
} // namespace halvorn
