/*
 * Checks how sets of calibration masters are compared, loaded and summed up for a plan. Load
 * returns one result per set in the order given, and equal sets share a single loaded object, so
 * the comparison of sets decides how often files are read.
 */
#include "viewmodels/records/MasterPlan.h"

#include "../../../stores/MasterFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace halvorn::app {
namespace {

TEST(MasterSet, EqualsByPathsAndExposureWithNotANumberEqual) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ordinary comparison calls not-a-number unequal to itself, which would make two sets with an
    // unknown exposure count as different.
    EXPECT_EQ((MasterSet{.Dark = "/d.fits", .Exposure = nan}), (MasterSet{.Dark = "/d.fits", .Exposure = nan}));
    EXPECT_NE((MasterSet{.Dark = "/d.fits", .Exposure = nan}), (MasterSet{.Dark = "/d.fits"}));
    EXPECT_NE((MasterSet{.Dark = "/d.fits", .Exposure = 10}), (MasterSet{.Dark = "/d.fits", .Exposure = 20}));
    // The same path as a flat and as a dark flat makes different sets.
    EXPECT_NE((MasterSet{.Flat = "/f.fits"}), (MasterSet{.DarkFlat = "/f.fits"}));
}

TEST(MasterPlan, EqualSetsAreLoadedOnce) {
    halvorn::testing::TempDir dir;
    testing::WriteMaster(dir / "dark.fits", {{"IMAGETYP", "Master Dark"}, {"EXPTIME", "10"}});
    testing::WriteMaster(dir / "dark2.fits", {{"IMAGETYP", "Master Dark"}, {"EXPTIME", "10"}});
    const MasterSet first{.Dark = (dir / "dark.fits").string(), .Exposure = 10};
    const MasterSet second{.Dark = (dir / "dark2.fits").string(), .Exposure = 10};
    const auto loaded = MasterPlan::Load({first, first, second, first, MasterSet{.Exposure = 10}}, SampleRange::Adu);
    ASSERT_EQ(loaded.size(), 5u);
    ASSERT_NE(loaded[0], nullptr);
    // These compare pointers, not contents: dark2.fits has the same header cards as dark.fits but
    // another path, so it is loaded separately.
    EXPECT_EQ(loaded[0], loaded[1]);
    EXPECT_EQ(loaded[0], loaded[3]);
    EXPECT_NE(loaded[0], loaded[2]);
    EXPECT_TRUE(loaded[0]->HasDark);
    EXPECT_EQ(loaded[4], nullptr); // a night without masters is not calibrated
}

TEST(MasterPlan, KindsCountWhenAnyNightHasThem) {
    // The dark and the flat belong to different nights, yet the plan reports both.
    const MasterPlan plan{.PerFrame = {MasterSet{.Dark = "/d.fits"}, MasterSet{.Flat = "/f.fits"}}};
    EXPECT_TRUE(plan.PerNight());
    EXPECT_TRUE(plan.AnyDark());
    EXPECT_TRUE(plan.AnyFlat());
    EXPECT_FALSE(plan.AnyBias());
    EXPECT_FALSE(MasterPlan{}.AnyDark());
}

} // namespace
} // namespace halvorn::app
