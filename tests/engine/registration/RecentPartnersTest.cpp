#include "registration/RecentPartners.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// A partner is told apart by its one "star"; a registration by the shift it carries.
using Partners = RecentPartners<int>;

SimilarityTransform Shift(double dx) {
    SimilarityTransform transform = SimilarityTransform::Identity();
    transform.Br = dx;
    return transform;
}

RegistrationResult Found(const SimilarityTransform& transform) {
    RegistrationResult result;
    result.Transform = transform;
    return result;
}

// The direct registration wins when it holds; else the partners are tried newest first, at most the last four, each
// one's step chained with its own transform before the refinement, and one whose refinement fails gives way to the
// next.
TEST(RecentPartners, TheReferenceFirstThenTheNewestPartnersThatRefine) {
    Partners partners;
    for (int frame = 1; frame <= 6; ++frame) {
        partners.Add({frame}, Shift(100.0 * frame));
    }
    std::vector<int> asked;
    const auto ontoPartner = [&](const std::vector<int>& stars) -> std::optional<RegistrationResult> {
        asked.push_back(stars.front());
        return stars.front() == 4 ? std::nullopt : std::optional(Found(Shift(1)));
    };
    std::vector<double> starts;
    const auto refine = [&](const SimilarityTransform& start) -> std::optional<RegistrationResult> {
        starts.push_back(start.Br);
        return start.Br > 400 ? std::nullopt : std::optional(Found(start));
    };

    const auto direct = partners.Register([] { return std::optional(Found(Shift(7))); }, ontoPartner, refine);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->Transform.Br, 7);
    EXPECT_TRUE(asked.empty());

    const auto through = partners.Register([] { return std::optional<RegistrationResult>(); }, ontoPartner, refine);
    ASSERT_TRUE(through);
    EXPECT_EQ(through->Transform.Br, 301);
    EXPECT_EQ(asked, (std::vector<int>{6, 5, 4, 3}));
    EXPECT_EQ(starts, (std::vector<double>{601, 501, 301}));

    asked.clear();
    const auto none = partners.Register([] { return std::optional<RegistrationResult>(); },
                                        [&](const std::vector<int>& stars) -> std::optional<RegistrationResult> {
                                            asked.push_back(stars.front());
                                            return std::nullopt;
                                        },
                                        refine);
    EXPECT_FALSE(none);
    EXPECT_EQ(asked, (std::vector<int>{6, 5, 4, 3})) << "only the last four frames are partners";
}

} // namespace
} // namespace halvorn
