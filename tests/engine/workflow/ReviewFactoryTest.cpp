/*
 * Checks that OpenReview turns a step's kind of review into the right session class. The
 * ReviewFactory fixture makes small noise pictures and a set of services with no folders or hosts
 * to look in, and its Open helper passes them on with the kind and tool under test. A table pairs
 * each kind with the dynamic type expected; separate tests check the palette of the two narrowband
 * kinds and the refusal of an unknown kind.
 */
#include "workflow/reviews/ReviewFactory.h"

#include "common/NumberCulture.h"
#include "process/GaiaConeQuery.h"
#include "process/tools/OutsideTools.h"
#include "workflow/reviews/BlendReview.h"
#include "workflow/reviews/ColorCalibrationReview.h"
#include "workflow/reviews/CropReviewSession.h"
#include "workflow/reviews/GradientReview.h"
#include "workflow/reviews/NarrowbandSmoothReview.h"
#include "workflow/reviews/StarStretchReview.h"
#include "workflow/reviews/ToolReview.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <typeindex>

namespace halvorn {
namespace {

constexpr int Width = 160;
constexpr int Height = 120;

// Seeded noise around 0.2 with a sigma of 0.01, so each plane is the same on every run of one
// build and different seeds give planes that are not copies of each other.
std::vector<float> Sky(unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.2f, 0.01f);
    std::vector<float> plane(static_cast<std::size_t>(Width) * Height);
    for (float& value : plane) {
        value = noise(random);
    }
    return plane;
}

// One kind of review with the session type it must open. Tool is empty for the kinds that run no
// outside program.
struct FactoryRow {
    const char* Kind;
    std::optional<std::string> Tool;
    std::type_index Session;
    // Makes a failing row print as its kind instead of as raw bytes.
    friend void PrintTo(const FactoryRow& row, std::ostream* out) { *out << row.Kind; }
};

class ReviewFactory : public ::testing::TestWithParam<FactoryRow> {
protected:
    // Gives every kind the same map, which holds the keys the different sessions look for: "in"
    // and "rgb" share one three-plane picture, and "ha" is a picture of a single plane.
    std::unique_ptr<ReviewSession> Open(const std::string& kind, const std::optional<std::string>& tool) const {
        const auto colour = WorkPicture::Of("rgb", {Sky(1), Sky(2), Sky(3)}, Width, Height, false);
        const PictureMap inputs{{"in", colour},
                                {"rgb", colour},
                                {"ha", WorkPicture::Of("ha", {Sky(4)}, Width, Height, false, {{"k", 1.0}})}};
        return OpenReview(kind, tool, inputs, m_services, {});
    }

    const OutsideTools m_tools{{.Home = {}, .SystemFolders = {}, .RcAstroFolders = {}, .PathVariable = {}}};
    const GaiaConeQuery m_catalogue{{.Hosts = {}, .DataFolder = std::nullopt}};
    // Built from m_tools and m_catalogue, and members are initialized in the order they are
    // declared, so this one must stay below both.
    const ReviewServices m_services{
        .Tools = m_tools, .Culture = NumberCulture::Invariant(), .Solver = nullptr, .Catalogue = m_catalogue};
};

TEST_P(ReviewFactory, OpensTheSessionOfTheStepsKindOfReview) {
    const auto session = Open(GetParam().Kind, GetParam().Tool);
    // Stops the test on a null session, because the next line dereferences it to read its dynamic
    // type.
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(std::type_index(typeid(*session)), GetParam().Session);
}

// Both narrowband kinds open the same class, so this table cannot tell them apart; the palette
// test below does that.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReviewFactory,
    ::testing::Values(FactoryRow{"crop", std::nullopt, typeid(CropReviewSession)},
                      FactoryRow{"gradient", std::nullopt, typeid(GradientReview)},
                      FactoryRow{"blend", std::nullopt, typeid(BlendReview)},
                      FactoryRow{"star-stretch", std::nullopt, typeid(StarStretchReview)},
                      FactoryRow{"tool", "nxt", typeid(ToolReview)},
                      FactoryRow{"nb-hoo", std::nullopt, typeid(NarrowbandSmoothReview)},
                      FactoryRow{"nb-sho", std::nullopt, typeid(NarrowbandSmoothReview)},
                      FactoryRow{"color", std::nullopt, typeid(ColorCalibrationReview)}),
    [](const auto& info) {
        std::string name = info.param.Kind;
        // Test names may not hold a hyphen, so "star-stretch" becomes "starstretch".
        std::erase(name, '-');
        return name;
    });

// Uses the fixture without a row of the table, so GetParam must not be called here or in Open.
TEST_F(ReviewFactory, TheNarrowbandKindsNameTheirPalettes) {
    const auto hoo = Open("nb-hoo", std::nullopt);
    const auto sho = Open("nb-sho", std::nullopt);
    // A cast to a reference throws when the session is of another class, so a wrong type fails the
    // test too.
    EXPECT_EQ(dynamic_cast<const NarrowbandSmoothReview&>(*hoo).Palette(), ColourPalette::Hoo);
    EXPECT_EQ(dynamic_cast<const NarrowbandSmoothReview&>(*sho).Palette(), ColourPalette::Sho);
}

TEST_F(ReviewFactory, AKindWithoutASessionIsRefused) {
    // The message is matched whole, with the unknown kind quoted in it.
    EXPECT_THAT([&] { Open("sepia", std::nullopt); },
                ::testing::ThrowsMessage<std::invalid_argument>(::testing::StrEq("There is no review 'sepia'.")));
}

} // namespace
} // namespace halvorn
