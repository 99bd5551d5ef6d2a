/*
 * Checks the text helpers behind name matching: lower-casing UTF-8 independently of the locale,
 * splitting and trimming. A table of parameterised cases covers the lower-casing, and a separate
 * test switches the process locale around one call.
 */
#include "catalog/TargetText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace halvorn {
namespace {

// Name becomes the suffix of the test's name, so it must be unique and hold only letters, digits
// or underscores.
struct LowerCase {
    const char* Name;
    const char* Text;
    const char* Lower;
};

class TargetTextLower : public ::testing::TestWithParam<LowerCase> {};

TEST_P(TargetTextLower, FollowsUnicodesInvariantRules) {
    EXPECT_EQ(TargetText::Lower(GetParam().Text), GetParam().Lower);
}

INSTANTIATE_TEST_SUITE_P(Table, TargetTextLower,
                         ::testing::Values(LowerCase{"Ascii", "Heart NEBULA 2", "heart nebula 2"},
                                           LowerCase{"Polish", "WIEŚ PRÓBY", "wieś próby"},
                                           LowerCase{"Greek", "ΣΟΦΊΑ", "σοφία"},
                                           LowerCase{"Cyrillic", "ТУМАННОСТЬ", "туманность"},
                                           LowerCase{"DottedCapitalIKeepsItsDot", "İZMIR", "i\xCC\x87zmir"},
                                           LowerCase{"KelvinSignIsALetterK", "\xE2\x84\xAA", "k"},
                                           LowerCase{"BrokenByteBecomesReplacement", "M\xC5 31", "m\xEF\xBF\xBD 31"},
                                           LowerCase{"LeadingByteOrderMarkIsDropped", "\xEF\xBB\xBFM31", "m31"},
                                           LowerCase{"InnerByteOrderMarkStays",
                                                     "M\xEF\xBB\xBF"
                                                     "31",
                                                     "m\xEF\xBB\xBF"
                                                     "31"},
                                           LowerCase{"Empty", "", ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TargetText, LowerIgnoresTheUsersLocale) {
    // Copied into a string because a later setlocale call may overwrite the buffer it returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "tr_TR.UTF-8") == nullptr) {
        GTEST_SKIP() << "no Turkish locale installed";
    }
    const std::string lower = TargetText::Lower("INSTRUMENT");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(lower, "instrument");
}

TEST(TargetText, SplitDropsEmptyParts) {
    // The second argument is a set of separators, not one string. The extra parentheses keep the
    // macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(TargetText::Split("_M31__pan 2_", "_ "), (std::vector<std::string>{"M31", "pan", "2"}));
    EXPECT_EQ(TargetText::Trim(" \tM31\r\n"), "M31");
}

} // namespace
} // namespace halvorn
