/*
 * Checks built-in, user and custom screening profiles: their labels and descriptions, the names a
 * user may save under, the choice of a profile by its stored name, and the conversion to grading
 * settings. A ScreeningProfile is also a ScreeningThresholds, so the tests cast to that base to
 * copy or compare the numbers alone. The default QLocale is shared by the whole process, and
 * LocaleFor changes it for one scope. Selected and BuiltIns hand out references, which is why some
 * checks compare addresses.
 */
#include "settings/ScreeningProfile.h"

#include "SettingsPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

// Numbers in descriptions follow the current locale; the tests pick it and put the previous one back.
class LocaleFor {
public:
    // The initializer runs before the body, so the old default is kept before it is replaced.
    explicit LocaleFor(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleFor() { QLocale::setDefault(m_previous); }
    // A copy would restore the locale a second time, at the end of its own scope.
    LocaleFor(const LocaleFor&) = delete;
    LocaleFor& operator=(const LocaleFor&) = delete;

private:
    QLocale m_previous;
};

// A user profile with the values of "Balanced".
ScreeningProfile NightOne() {
    ScreeningProfile profile;
    // Assigning through the base copies the thresholds and leaves Name, IsBuiltIn and IsCustom as
    // the constructor set them.
    static_cast<ScreeningThresholds&>(profile) = FindBuiltInScreening("Balanced")->Thresholds;
    profile.Name = "Night 1";
    return profile;
}

TEST(ScreeningProfile, BuiltInsAreTheThreeShippedProfilesWithTheirTexts) {
    const auto& builtIns = ScreeningProfile::BuiltIns();
    ASSERT_EQ(builtIns.size(), 3u);
    EXPECT_EQ(&builtIns, &ScreeningProfile::BuiltIns()); // always the same objects
    const char* names[] = {"Perfect", "Balanced", "Permissive"};
    const char* labels[] = {"Perfect only", "Balanced (default)", "Permissive"};
    for (std::size_t i = 0; i < builtIns.size(); ++i) {
        EXPECT_EQ(builtIns[i].Name, names[i]);
        EXPECT_EQ(builtIns[i].Label(), labels[i]);
        EXPECT_TRUE(builtIns[i].IsBuiltIn);
        EXPECT_FALSE(builtIns[i].IsCustom);
        EXPECT_EQ(static_cast<const ScreeningThresholds&>(builtIns[i]), FindBuiltInScreening(names[i])->Thresholds);
    }
    EXPECT_EQ(builtIns[0].Description(),
              "Perfect only - reject stars over 8% longer than wide, stars 4% dimmer than the session's clear frames "
              "or bright-star halos 1.15\u00d7 wider, stars 1.2\u00d7 softer than the session or 1.25\u00d7 than the "
              "rig's best, or below 30\u00b0 altitude. Strict; expect a high reject rate.");
    EXPECT_EQ(builtIns[1].Description(),
              "Balanced (default) - reject oval stars (over 16% longer than wide), stars 20% dimmer than the "
              "session's clear frames (cloud) or bright-star halos 1.2\u00d7 wider, stars 1.3\u00d7 softer than the "
              "session or 1.6\u00d7 than the rig's best, or frames below 20\u00b0 altitude.");
    EXPECT_EQ(builtIns[1].HaloRatio, 1.2);
    EXPECT_EQ(ScreeningProfile{}.HaloRatio, 1.3);
}

TEST(ScreeningProfile, AUserProfileDescribesItsThresholds) {
    LocaleFor english(QLocale(QLocale::English, QLocale::UnitedStates));
    auto profile = NightOne();
    EXPECT_EQ(profile.Label(), "Night 1");
    // Same thresholds as Balanced but other wording: the halo and rig ratios take two decimals
    // (1.20), the session ratio one (1.3).
    EXPECT_EQ(profile.Description(),
              "Night 1 - stars over 16% longer than wide, stars 20% dimmer (cloud), bright-star halos 1.20\u00d7 "
              "wider, stars 1.3\u00d7 softer than the session or 1.60\u00d7 than the rig's best, below 20\u00b0 "
              "altitude.");
    // Zero switches a limit off: the rig clause disappears and the altitude clause becomes "no
    // altitude limit". A MaxFwhm above zero adds a clause, with the flag choosing pixels or arc
    // seconds.
    profile.RigSoftRatio = 0;
    profile.MinAltitude = 0;
    profile.MaxFwhm = 3.5;
    profile.MaxFwhmInPixels = true;
    EXPECT_TRUE(profile.Description().ends_with(
        "stars 1.3\u00d7 softer than the session; no altitude limit, FWHM above 3.5 px."));
    profile.MaxFwhmInPixels = false;
    EXPECT_TRUE(profile.Description().ends_with("FWHM above 3.5\u2033."));

    // Both guards live until the end of the test and unwind in reverse: this one restores English,
    // the first one the locale from before the test.
    LocaleFor german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_NE(profile.Description().find("bright-star halos 1,20\u00d7 wider, stars 1,3\u00d7 softer"),
              std::string::npos);
}

TEST(ScreeningProfile, TheCustomEntryHasItsOwnLabelAndText) {
    const auto custom = ScreeningProfile::Custom();
    EXPECT_EQ(custom.Name, "Custom");
    EXPECT_EQ(custom.Label(), "Custom (unsaved)");
    EXPECT_TRUE(custom.IsCustom);
    EXPECT_FALSE(custom.IsBuiltIn);
    EXPECT_EQ(custom.Description(), "Custom - thresholds changed by hand. Save them as a profile to keep them.");
    EXPECT_EQ(static_cast<const ScreeningThresholds&>(custom), ScreeningThresholds{});
}

TEST(ScreeningProfile, NamesOfBuiltInProfilesCannotBeSavedUnder) {
    EXPECT_EQ(ScreeningProfile::SavingName("  Night 1 "), "Night 1");
    EXPECT_EQ(ScreeningProfile::SavingName("Balanced 2"), "Balanced 2");
    // The comparison ignores letter case and outer spaces and covers labels as well as names:
    // "perfect ONLY" is the label of Perfect.
    for (const char* refused :
         {"", "   ", "Perfect", "balanced", "PERMISSIVE", "perfect ONLY", " Balanced (Default)", "custom", "Custom"}) {
        EXPECT_FALSE(ScreeningProfile::SavingName(refused)) << '"' << refused << '"';
    }
}

TEST(ScreeningProfile, TheStoredNameSelectsExactlyOrFallsBackToBalanced) {
    auto mine = NightOne();
    mine.HaloRatio = 1.4;
    const std::vector<ScreeningProfile> saved = {mine};
    // The result refers into the list passed in, so the list must outlive it.
    EXPECT_EQ(&ScreeningProfile::Selected(saved, "Night 1"), &saved[0]);
    EXPECT_EQ(&ScreeningProfile::Selected(saved, "Perfect"), &ScreeningProfile::BuiltIns()[0]);
    const auto* balanced = &ScreeningProfile::BuiltIns()[1];
    // Unlike SavingName, the lookup heeds letter case. "balanced" below reaches Balanced only
    // through the fallback.
    EXPECT_EQ(&ScreeningProfile::Selected(saved, "night 1"), balanced);
    EXPECT_EQ(&ScreeningProfile::Selected(saved, "balanced"), balanced);
    EXPECT_EQ(&ScreeningProfile::Selected(saved, std::nullopt), balanced);
    EXPECT_EQ(&ScreeningProfile::Selected(saved, "Custom"), balanced);
    // A saved profile that shares a built-in name loses to the built-in one.
    auto shadow = NightOne();
    shadow.Name = "Permissive";
    const std::vector<ScreeningProfile> shadowing = {shadow};
    EXPECT_EQ(&ScreeningProfile::Selected(shadowing, "Permissive"), &ScreeningProfile::BuiltIns()[2]);
}

TEST(ScreeningProfile, BuiltInProfilesGiveTheirGradingSettings) {
    const auto& permissive = ScreeningProfile::BuiltIns()[2];
    const auto settings = permissive.ToRuleSettings(IssueClass::Roundness);
    EXPECT_EQ(settings.Trail, 0.2);
    EXPECT_EQ(settings.GlowWarning, 0.35);
    EXPECT_EQ(settings.MinAltitude, 0);
    // A profile keeps this as DimmerStarsPercent, 20 by default, while the grading settings hold a
    // fraction: 0.3 stands for 30%.
    EXPECT_EQ(settings.DimmerStars, 0.3);
    EXPECT_EQ(settings.RigSoftRatio, 0);
    EXPECT_EQ(settings.SessionFwhmRatio, 1.5);
    EXPECT_EQ(settings.HaloRatio, 1.6);
    // The kinds to reject come from the argument, not from the profile.
    EXPECT_EQ(settings.RejectFor, IssueClass::Roundness);
    // ToRuleSettings leaves TrailRelax at the default of RuleSettings.
    EXPECT_EQ(settings.TrailRelax, RuleSettings{}.TrailRelax);
}

} // namespace
} // namespace halvorn::app
