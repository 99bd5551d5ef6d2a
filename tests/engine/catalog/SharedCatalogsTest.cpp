// The catalogue and figures built from the tables compiled into the engine.
#include "catalog/ConstellationCatalog.h"
#include "catalog/SkyAnnotations.h"
#include "catalog/SkyCatalog.h"
#include "sky/PlateSolution.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <thread>
#include <vector>

namespace halvorn {
namespace {

using ::testing::Contains;

TEST(SharedCatalogs, AreBuiltOnceForEveryThread) {
    // Both vectors get their full size before a thread starts, so each thread writes its own
    // element and no reallocation can move the storage under it.
    std::vector<const SkyCatalog*> catalogs(8);
    std::vector<const std::vector<ConstellationFigure>*> figures(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < catalogs.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. The vectors are captured by reference and outlive the threads, which are joined
        // below.
        threads.emplace_back([&, i] {
            catalogs[i] = &SkyCatalog::Shared();
            figures[i] = &ConstellationCatalog::Shared();
        });
    }
    // Joining makes the threads' writes visible here before the pointers are compared. Destroying
    // a thread that is still joinable would end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    // A set drops equal pointers, so a size of 1 means all eight threads got the same instance.
    EXPECT_EQ(std::set(catalogs.begin(), catalogs.end()).size(), 1u);
    EXPECT_EQ(std::set(figures.begin(), figures.end()).size(), 1u);
}

TEST(SharedCatalogs, HoldTheWellKnownObjectsStarsAndFigures) {
    const SkyCatalog& catalog = SkyCatalog::Shared();
    EXPECT_GT(catalog.Objects().size(), 10000u);
    EXPECT_GT(catalog.NamedStars().size(), 100u);
    const auto m31 = catalog.ResolveName("M 31");
    ASSERT_TRUE(m31.has_value());
    EXPECT_EQ(m31->Designation, "M31");
    EXPECT_THAT(m31->Aliases, Contains("NGC 224"));
    EXPECT_NEAR(m31->RaDeg, 10.68, 0.1);
    // These names cover panel and mosaic suffixes, a spelled-out catalogue name, a bare common
    // name and short catalogue numbers. They only have to resolve; which object they give is not
    // checked.
    for (const char* name : {"NGC 7000 panel 2", "IC1805 2x2", "Sharpless 155", "B33", "Pelican", "C14"}) {
        EXPECT_TRUE(catalog.ResolveName(name).has_value()) << name;
    }
    const auto& figures = ConstellationCatalog::Shared();
    EXPECT_EQ(figures.size(), 88u);

    const TargetCheck check = catalog.CheckTarget("M31", 10.68, 41.27, 3, 2);
    EXPECT_EQ(check.Kind, TargetCheckKind::InFrame);
    // Asserted, not expected, because front() on an empty list is undefined.
    ASSERT_FALSE(check.Suggestions.empty());
    EXPECT_EQ(check.Suggestions.front().Object.Designation, "M31");
}

TEST(SharedCatalogs, AnnotateASolvedFieldAndLeaveAnUnsolvedOneEmpty) {
    // Radians per pixel: 20 arcseconds are 20 / 3600 degrees, about 9.7e-5 radians. CdXX takes it
    // negated, so right ascension grows towards smaller x. The field is 3000 x 20 / 3600 = 16.7
    // degrees wide and 11.1 high.
    constexpr double Scale = 20.0 / 3600 * std::numbers::pi / 180;
    const PlateSolution solution{.RaDeg = 83.82,
                                 .DecDeg = -5.39,
                                 .PixelScaleArcsec = 20,
                                 .RotationDeg = 0,
                                 .FovWidthDeg = 3000 * 20.0 / 3600,
                                 .FovHeightDeg = 2000 * 20.0 / 3600,
                                 .Matched = 0,
                                 .SensorWidth = 3000,
                                 .SensorHeight = 2000,
                                 .CdXX = -Scale,
                                 .CdXY = 0,
                                 .CdYX = 0,
                                 .CdYY = Scale};
    const SkyAnnotations annotations = SkyAnnotations::Build(solution);
    // Compares the start of the label because a common name may follow the designation.
    EXPECT_TRUE(std::any_of(annotations.Objects.begin(), annotations.Objects.end(),
                            [](const DsoMark& mark) { return mark.Label.starts_with("M42"); }));
    EXPECT_FALSE(annotations.Constellations.empty());
    EXPECT_EQ(SkyAnnotations::Build(PlateSolution{}), SkyAnnotations::Empty());
}

} // namespace
} // namespace halvorn
