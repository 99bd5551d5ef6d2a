/*
 * Checks how a catalogue merged from several CSV tables answers look-ups, comparing its objects
 * with hand-worked values. The first tests look at the merged objects directly: which row gives an
 * object its designation, and which rows only lend it aliases or a missing common name. Later ones
 * go through name look-up, the ranking of objects near a frame centre and the target check that
 * joins the two. Tests that read the fixture data share one constant catalogue, so they can run in
 * any order; those for build failures, name clashes and InFrame make their own input.
 */
#include "catalog/SkyCatalog.h"

#include "CatalogFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn {
namespace {

using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The function-local static is built on the first call and reused afterwards, so the tables are
// merged once per test process. A change to the fixture tables therefore touches the expectations
// of many tests at once.
const SkyCatalog& Fixture() {
    static const SkyCatalog catalog = SkyCatalog::Build(testing::FixtureTables());
    return catalog;
}

// Matches the designation exactly and ignores aliases, so it proves which name an object ended up
// under. A miss throws, which GoogleTest reports as a failure of the calling test, instead of
// handing back an end iterator. The returned reference relies on Objects() exposing the
// catalogue's own container.
const DeepSkyObject& Designated(const std::string& designation) {
    const auto& objects = Fixture().Objects();
    const auto found = std::find_if(objects.begin(), objects.end(),
                                    [&](const DeepSkyObject& object) { return object.Designation == designation; });
    if (found == objects.end()) {
        throw std::logic_error("no object " + designation);
    }
    return *found;
}

// Counting tells a merge from a duplicate: 0 means the name survives at most as an alias, 1 that
// exactly one object carries it. Designated() can show neither, as it throws on 0 and stops at the
// first match.
long CountDesignated(const std::string& designation) {
    const auto& objects = Fixture().Objects();
    return std::count_if(objects.begin(), objects.end(),
                         [&](const DeepSkyObject& object) { return object.Designation == designation; });
}

TEST(SkyCatalog, NgcRowWithAMessierNumberIsDesignatedByIt) {
    const DeepSkyObject& m31 = Designated("M31");
    EXPECT_THAT(m31.Aliases, ElementsAre("NGC 224"));
    EXPECT_EQ(m31.CommonName, "Andromeda Galaxy");
    EXPECT_EQ(m31.Type, "G");
    EXPECT_DOUBLE_EQ(m31.MajorArcmin, 190);
    // The minor axis is expected to be the major axis divided by 3.1, about 61.3 arcminutes.
    // Writing the quotient avoids a rounded literal, which the comparison to within a few units in
    // the last place would reject.
    EXPECT_DOUBLE_EQ(m31.MinorArcmin, 190 / 3.1);
    EXPECT_DOUBLE_EQ(m31.PositionAngleDeg, 35);
    // Magnitude is optional, so comparing it with a plain number also fails when no value was
    // read.
    EXPECT_EQ(m31.Magnitude, 3.44);
    EXPECT_EQ(m31.DisplayName(), "M31 (Andromeda Galaxy)");
    // The Messier table's row for it adds nothing, not even its common name.
    EXPECT_EQ(CountDesignated("M31"), 1);
    EXPECT_EQ(CountDesignated("NGC 224"), 0);
}

TEST(SkyCatalog, MessierTableAddsObjectsTheNgcTableLacks) {
    const DeepSkyObject& m45 = Designated("M45");
    EXPECT_EQ(m45.CommonName, "Pleiades");
    EXPECT_EQ(m45.Magnitude, 1.6);
    EXPECT_DOUBLE_EQ(m45.MinorArcmin, 110);
    EXPECT_FALSE(m45.Type.has_value());
    // The OpenNGC extra row naming M45 among its aliases joins it instead of adding an object.
    EXPECT_THAT(m45.Aliases, ElementsAre("Mel 22"));
    EXPECT_EQ(CountDesignated("Mel 22"), 0);
}

TEST(SkyCatalog, NgcFieldsKeepQuotedCommasAndMissingValues) {
    const DeepSkyObject& ngc869 = Designated("NGC 869");
    EXPECT_EQ(ngc869.CommonName, "Double Cluster, h Persei");
    // NaN compares unequal even to itself, so a missing angle has to be tested with isnan and not
    // with an equality.
    EXPECT_TRUE(std::isnan(ngc869.PositionAngleDeg));
    const DeepSkyObject& ic63 = Designated("IC 63");
    EXPECT_FALSE(ic63.Magnitude.has_value());
    EXPECT_DOUBLE_EQ(ic63.MinorArcmin, 5);
    // A position that does not parse keeps the object, with NaN.
    EXPECT_TRUE(std::isnan(Designated("NGC 4000").RaDeg));
    EXPECT_TRUE(std::isnan(Designated("NGC 4000").MajorArcmin));
}

TEST(SkyCatalog, CaldwellRowsJoinKnownObjectsOrAddTheirOwn) {
    const DeepSkyObject& c14 = Designated("C14");
    EXPECT_EQ(c14.CommonName, "The Perseus Double Cluster");
    // C14 stays an object of its own, without aliases, although the catalogue also holds NGC 869
    // under a similar common name. Similar common names do not join rows.
    EXPECT_TRUE(c14.Aliases.empty());
    EXPECT_EQ(c14.Type, "Open cluster");
    EXPECT_FALSE(c14.Magnitude.has_value());
    EXPECT_TRUE(std::isnan(c14.PositionAngleDeg));

    const DeepSkyObject& c1 = Designated("C1");
    EXPECT_THAT(c1.Aliases, ElementsAre("NGC 188"));
    EXPECT_EQ(c1.CommonName, "NGC 188");
    // 0h 47m 30s is 0.791667 hours, and at 15 degrees per hour that makes 11.875 degrees.
    EXPECT_DOUBLE_EQ(c1.RaDeg, (47.0 / 60 + 30.0 / 3600) * 15);
    EXPECT_DOUBLE_EQ(c1.DecDeg, 85.275);
    EXPECT_DOUBLE_EQ(c1.MajorArcmin, 15);

    const DeepSkyObject& c2 = Designated("C2");
    // Just the first alias is checked here; a later table appends another, and the extra-row test
    // checks the full list.
    EXPECT_EQ(c2.Aliases.front(), "Sh2-155");
    EXPECT_EQ(c2.CommonName, "Cave Nebula");
    EXPECT_DOUBLE_EQ(c2.MajorArcmin, 50);
    EXPECT_DOUBLE_EQ(c2.MinorArcmin, 30);

    // Rows naming known NGC objects only add their Caldwell designation (and a missing common name).
    EXPECT_EQ(CountDesignated("C3"), 0);
    EXPECT_THAT(Designated("NGC 7000").Aliases, ElementsAre("C3"));
    EXPECT_EQ(Designated("NGC 7000").CommonName, "North America Nebula");
    EXPECT_EQ(Designated("NGC 6960").CommonName, "Veil Nebula");
    EXPECT_EQ(Designated("NGC 6960").Type, "SNR");
    EXPECT_EQ(Designated("C5").CommonName, "Filler 5");
}

TEST(SkyCatalog, CrossReferencesMakeLaterTableRowsKnown) {
    const DeepSkyObject& ic63 = Designated("IC 63");
    EXPECT_THAT(ic63.Aliases, ElementsAre("LBN 622", "Sh2-185"));
    EXPECT_EQ(CountDesignated("LBN 622"), 0);
    EXPECT_EQ(CountDesignated("Sh2-185"), 0);
    // The extra row for Sh2-185 lends IC 63 its common name.
    EXPECT_EQ(ic63.CommonName, "Ghost of Cassiopeia");
    EXPECT_EQ(Fixture().Find("LBN 622")->Designation, "IC 63");
}

TEST(SkyCatalog, NebulaTablesReadSexagesimalPositionsAndSizes) {
    const DeepSkyObject& lbn1 = Designated("LBN 1");
    EXPECT_DOUBLE_EQ(lbn1.RaDeg, 79.125);
    // The sign has to cover the minutes and seconds too: -7° 43' 30" is -(7 + 0.725) = -7.725,
    // whereas adding the fraction to -7 would give -6.275.
    EXPECT_DOUBLE_EQ(lbn1.DecDeg, -7.725);
    EXPECT_DOUBLE_EQ(lbn1.MajorArcmin, 23.5);
    EXPECT_DOUBLE_EQ(lbn1.MinorArcmin, 6.8);
    EXPECT_EQ(lbn1.Type, "Bright nebula");
    EXPECT_FALSE(lbn1.CommonName.has_value());
    // Without a common name the display name is the bare designation, with no empty parentheses
    // after it.
    EXPECT_EQ(lbn1.DisplayName(), "LBN 1");
    EXPECT_EQ(CountDesignated("LDN 1622"), 1);
    EXPECT_EQ(CountDesignated("VdB 1"), 1);
}

TEST(SkyCatalog, ExtraRowsAddUnknownObjectsWithTheirOwnColumns) {
    const DeepSkyObject& b33 = Designated("Barnard 33");
    EXPECT_EQ(b33.CommonName, "Horsehead Nebula");
    EXPECT_EQ(b33.Type, "DrkN");
    EXPECT_DOUBLE_EQ(b33.MinorArcmin, 4);
    // ElementsAre checks order as well as content: the alias from the earlier table stays in front
    // and the extra row's name follows.
    EXPECT_THAT(Designated("C2").Aliases, ElementsAre("Sh2-155", "Cave Nebula West"));
    // CandidatesFollowThePositionAngleOfTheOutline builds its offsets from this angle, so changing
    // the fixture row means changing both tests.
    EXPECT_EQ(Designated("Sh2-142").PositionAngleDeg, 30);
}

// Smaller magnitudes are brighter, so the order is ascending. NaN makes every less-than comparison
// false, so a plain comparison could not put the star without a magnitude last.
TEST(SkyCatalog, NamedStarsAreSortedBrightestFirstWithoutMagnitudeLast) {
    std::vector<std::string> names;
    for (const auto& star : Fixture().NamedStars()) {
        names.push_back(star.Name);
    }
    EXPECT_THAT(names, ElementsAre("Sirius", "Vega", "Deneb", "Twin of Deneb", "Nameless magnitude"));
    EXPECT_TRUE(std::isnan(Fixture().NamedStars().back().Magnitude));
}

struct NameCase {
    std::string Name;
    std::string Expected; // the designation, or empty for no object
};

class SkyCatalogNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SkyCatalogNames, ResolveToTheirObject) {
    const auto resolved = Fixture().ResolveName(GetParam().Name);
    if (GetParam().Expected.empty()) {
        // The streamed part is evaluated only when the expectation fails, which is exactly when
        // resolved holds a value, so the dereference does not touch an empty optional.
        EXPECT_FALSE(resolved.has_value()) << resolved->Designation;
    } else {
        // ASSERT leaves the test here on a miss, before the next line dereferences the result.
        ASSERT_TRUE(resolved.has_value());
        EXPECT_EQ(resolved->Designation, GetParam().Expected);
    }
}

// The pairs mark where the leniency ends. "M-31" resolves but "M031" does not, since leading zeros
// are kept. "NGC 7000 - Pnl 3" loses its panel suffix while "NGC7000_Pnl_3" finds nothing, and
// "C14" is known but "Caldwell 14" is not. Blank, very long and broken UTF-8 input must give an
// ordinary answer. The generator names tests by index because the input strings contain characters
// that are not allowed in test names.
INSTANTIATE_TEST_SUITE_P(Cases, SkyCatalogNames,
                         ::testing::Values(NameCase{"M 31", "M31"}, NameCase{"m31", "M31"}, NameCase{"M-31", "M31"},
                                           NameCase{"NGC224", "M31"}, NameCase{"M031", ""},
                                           NameCase{"Sharpless 155", "C2"}, NameCase{"sh 2-155", "C2"},
                                           NameCase{"B33", "Barnard 33"}, NameCase{"Barnard 33", "Barnard 33"},
                                           NameCase{"IC1805 2x2", "IC 1805"}, NameCase{"NGC 7000 panel 2", "NGC 7000"},
                                           NameCase{"NGC 7000 - Pnl 3", "NGC 7000"}, NameCase{"NGC7000_Pnl_3", ""},
                                           NameCase{"NGC 7000 Mosaic", "NGC 7000"}, NameCase{"IC 1805 v2", "IC 1805"},
                                           NameCase{"Pelican", "IC 5070"}, NameCase{"Crescent", "NGC 6888"},
                                           NameCase{"Crescent Nebula", "NGC 6888"},
                                           NameCase{"Wizard Nebula", "Sh2-142"}, NameCase{"Wizard", "Sh2-142"},
                                           NameCase{"C14", "C14"}, NameCase{"Caldwell 14", ""}, NameCase{"", ""},
                                           NameCase{"  \t", ""}, NameCase{"Unknown thing", ""},
                                           NameCase{std::string(300, 'x'), ""}, NameCase{"\xff\xfe M31 \xc3", "M31"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Find accepts another spelling of a catalogue prefix but does not strip panel suffixes.
// ResolveName does, and so finds NGC 7000 for the last name here.
TEST(SkyCatalog, FindRespellsOnlyAfterAMiss) {
    EXPECT_EQ(Fixture().Find("Sh2-185")->Designation, "IC 63");
    EXPECT_EQ(Fixture().Find("sharpless 185")->Designation, "IC 63");
    EXPECT_FALSE(Fixture().Find("NGC 7000 panel 2").has_value());
}

TEST(SkyCatalog, NormaliseKeepsLettersAndDigitsOfAnyScript) {
    EXPECT_EQ(SkyCatalog::Normalise("NGC 7000"), "ngc7000");
    EXPECT_EQ(SkyCatalog::Normalise("ngc-7000"), "ngc7000");
    EXPECT_EQ(SkyCatalog::Normalise("M031"), "m031");
    EXPECT_EQ(SkyCatalog::Normalise("Ωmega Ünö"), "ωmegaünö");
    // Each broken sequence is dropped without taking valid text with it: 0xFF can never start a
    // character, 0xC3 lacks its continuation byte, and 0xE2 0x82 is cut short at the end. The
    // parenthesis goes because it is neither letter nor digit, which leaves the x.
    EXPECT_EQ(SkyCatalog::Normalise("\xff\xc3(x\xe2\x82"), "x");
}

TEST(SkyCatalog, CandidatesRankObjectsCoveringTheCentreFirst) {
    // A 3 x 2 degree frame on the North America Nebula, which reaches the Pelican.
    const auto candidates = Fixture().Candidates(314.0, 44.0, 3, 2, 5);
    // The indexing below needs two entries, so a shorter list has to end the test here.
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].Object.Designation, "NGC 7000");
    EXPECT_TRUE(candidates[0].CentreInside);
    EXPECT_EQ(candidates[1].Object.Designation, "IC 5070");
    EXPECT_FALSE(candidates[1].CentreInside);
    for (size_t i = 1; i < candidates.size(); ++i) {
        EXPECT_GE(candidates[i - 1].Score, candidates[i].Score);
    }
    // The score adds 1 for the centre inside, the size, NGC and common-name bonuses and the brightness bonus.
    const double separation = candidates[0].SeparationArcmin;
    // The size term is at its cap, min(1, 1) = 1, so the fixed parts add up to 1 + 0.3 + 0.25 +
    // 0.15 + 0.27 = 1.97. At about 37 arcminutes the distance takes off 2.5 * 37 / 120 = 0.77,
    // leaving a score near 1.20. Using the reported separation keeps this check apart from the one
    // on the distance itself.
    const double expected = 1 - 2.5 * separation / 120 + 0.3 * std::min(1.0, 120.0 / 120) + 0.25 + 0.15 + 0.27;
    EXPECT_NEAR(candidates[0].Score, expected, 1e-9);
    // A flat-sky estimate: 0.75 degrees of right ascension shrink by cos 44° to 0.54, which with
    // 0.3 degrees of declination gives 0.617 degrees or 37.0 arcminutes. The tolerance of half an
    // arcminute allows for the curvature this leaves out.
    EXPECT_NEAR(separation, std::hypot(0.75 * std::cos(44.0 * M_PI / 180), 0.3) * 60, 0.5);
}

TEST(SkyCatalog, CandidatesFollowThePositionAngleOfTheOutline) {
    // Sh2-142: 60 x 40 arcminutes along position angle 30; a centre 25' along the major axis is inside, 25' across
    // it is not.
    const auto along = Fixture().Candidates(338.0 + 25.0 / 60 * std::sin(M_PI / 6) / std::cos(58 * M_PI / 180),
                                            58.0 + 25.0 / 60 * std::cos(M_PI / 6), 0.2, 0.2, 20);
    // The same 25' turned by a right angle: 21.7' east and 12.5' south.
    const auto across = Fixture().Candidates(338.0 + 25.0 / 60 * std::cos(M_PI / 6) / std::cos(58 * M_PI / 180),
                                             58.0 - 25.0 / 60 * std::sin(M_PI / 6), 0.2, 0.2, 20);
    // The list is taken by reference because the returned iterator is compared with the caller's
    // end() and dereferenced later; a copy would leave it dangling.
    const auto find = [](const std::vector<TargetCandidate>& list) {
        return std::find_if(list.begin(), list.end(),
                            [](const TargetCandidate& c) { return c.Object.Designation == "Sh2-142"; });
    };
    ASSERT_NE(find(along), along.end());
    ASSERT_NE(find(across), across.end());
    EXPECT_TRUE(find(along)->CentreInside);
    EXPECT_FALSE(find(across)->CentreInside);
}

TEST(SkyCatalog, FrameWithoutSizeGetsNoSuggestionsButStillResolvesItsName) {
    EXPECT_TRUE(Fixture().Candidates(314.0, 44.0, 0, 2, 3).empty());
    // The named object is still judged by its own extent, so a frame with zero width can lie on
    // NGC 7000 and yet have nothing to suggest.
    const TargetCheck check = Fixture().CheckTarget("NGC 7000", 314.0, 44.0, 0, 2);
    EXPECT_EQ(check.Kind, TargetCheckKind::InFrame);
    EXPECT_TRUE(check.Suggestions.empty());
}

TEST(SkyCatalog, CheckTargetTellsWhetherTheNamedObjectIsInTheFrame) {
    const TargetCheck inFrame = Fixture().CheckTarget("North America Nebula", 314.0, 44.0, 3, 2);
    EXPECT_EQ(inFrame.Kind, TargetCheckKind::InFrame);
    EXPECT_EQ(inFrame.Named->Designation, "NGC 7000");
    EXPECT_LE(inFrame.Suggestions.size(), 3u);
    EXPECT_EQ(inFrame.Suggestions.front().Object.Designation, "NGC 7000");

    const TargetCheck elsewhere = Fixture().CheckTarget("M 31", 314.0, 44.0, 3, 2);
    EXPECT_EQ(elsewhere.Kind, TargetCheckKind::NotInFrame);
    EXPECT_EQ(elsewhere.Named->Designation, "M31");
    // Suggestions depend on the frame alone: naming an object elsewhere in the sky gives the same
    // list as naming the right one.
    EXPECT_EQ(elsewhere.Suggestions, inFrame.Suggestions);

    // A blank name is told apart from a name that was given but matches nothing, as in the next
    // check.
    EXPECT_EQ(Fixture().CheckTarget(" ", 314.0, 44.0, 3, 2).Kind, TargetCheckKind::NoName);
    const TargetCheck unknown = Fixture().CheckTarget("My target", 314.0, 44.0, 3, 2);
    EXPECT_EQ(unknown.Kind, TargetCheckKind::Unrecognised);
    EXPECT_FALSE(unknown.Named.has_value());
}

TEST(SkyCatalog, InFrameCountsTheObjectRadiusAndWrapsRightAscension) {
    DeepSkyObject object;
    // From 359.5 to 0.5 is 1 degree across the zero point; a plain subtraction would give 359. The
    // reach is the object's radius of 0.5 degrees plus half the frame's diagonal, 1.2 * sqrt(2) /
    // 2 = 0.85, so 1.35 lies between the two distances tried.
    object.RaDeg = 359.5;
    object.MajorArcmin = 60;
    EXPECT_TRUE(SkyCatalog::InFrame(object, 0.5, 0, 1.2, 1.2));  // 1 degree away; 0.5 + 0.85 reach
    EXPECT_FALSE(SkyCatalog::InFrame(object, 1.0, 0, 1.2, 1.2)); // 1.5 degrees away
    DeepSkyObject unsized;
    unsized.RaDeg = 10;
    unsized.DecDeg = 60;
    // An unknown size has to count as no radius. If NaN entered the reach, the comparison would be
    // false at any distance and the first expectation below would fail. The reach is then 0.85
    // degrees, between 0.5 and 1.
    unsized.MajorArcmin = NAN;
    EXPECT_TRUE(SkyCatalog::InFrame(unsized, 11.0, 60, 1.2, 1.2));  // 0.5 degree on the sky at Dec 60
    EXPECT_FALSE(SkyCatalog::InFrame(unsized, 12.0, 60, 1.2, 1.2)); // 1 degree on the sky
}

TEST(SkyCatalog, MissingTablesAndColumnsFailTheBuild) {
    auto texts = testing::FixtureTableTexts();
    texts.erase("Messier.csv");
    EXPECT_THAT([&] { SkyCatalog::Build(testing::FixtureTables(texts)); },
                ThrowsMessage<std::runtime_error>(StrEq("Missing embedded catalogue Messier.csv")));
    // Starting again from the full set puts the Messier table back; otherwise its absence could be
    // reported instead of the missing column.
    texts = testing::FixtureTableTexts();
    texts["lbn_nebulae.csv"] = "name,angular_dimensions,ra,constellation,object_type\nLBN 9,1 arcmin,01h,Cas,x\n";
    EXPECT_THAT([&] { SkyCatalog::Build(testing::FixtureTables(texts)); },
                ThrowsMessage<std::out_of_range>(StrEq("The catalogue table lbn_nebulae.csv has no column \"dec\"")));
}

TEST(SkyCatalog, NameIndexKeepsTheFirstObjectOfAName) {
    DeepSkyObject a;
    a.Designation = "A";
    a.CommonName = "Twin";
    a.Aliases = {"Shared"};
    // The copy shares the common name, and its alias differs from the first object's only in case,
    // so both names clash once normalised.
    DeepSkyObject b = a;
    b.Designation = "B";
    b.Aliases = {"shared"};
    const SkyCatalog catalog({a, b}, {});
    EXPECT_EQ(catalog.Find("TWIN")->Designation, "A");
    EXPECT_EQ(catalog.Find("shared")->Designation, "A");
    EXPECT_EQ(catalog.Find("b")->Designation, "B");
    // Four distinct keys remain out of six names: "a", "b", "twin" and "shared".
    EXPECT_EQ(catalog.NameCount(), 4u);
}

} // namespace
} // namespace halvorn
