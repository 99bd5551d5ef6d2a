/*
 * Runs a table of texts through FileNameText in both modes for spaces and compares the whole
 * result.
 */
#include "common/FileNameText.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

TEST(FileNameText, EveryCharacterAFileSystemRefusesBecomesAnUnderscoreAndSpacesAsAsked) {
    const struct {
        std::string Text;
        std::string Kept;
        std::string Underscored;
    } cases[] = {
        {"a/b\\c<d>e:f\"g|h?i*j k\x01l\x7fm", "a_b_c_d_e_f_g_h_i_j k_l_m", "a_b_c_d_e_f_g_h_i_j_k_l_m"},
        {"M 31 \u00b7 HOO: Ha/OIII?", "M 31 \u00b7 HOO_ Ha_OIII_", "M_31_\u00b7_HOO__Ha_OIII_"},
        {"../../etc/passwd", ".._.._etc_passwd", ".._.._etc_passwd"},
        {"line\nbreak\ttab", "line_break_tab", "line_break_tab"},
        {"NGC-7000.v2+(Ha)", "NGC-7000.v2+(Ha)", "NGC-7000.v2+(Ha)"},
        {"", "", ""},
    };
    // Each refused character gives one underscore and runs are not merged: ": " in the second row
    // becomes "_ " when spaces are kept and "__" when they are not. Dots stay, even in "..".
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameText(c.Text, FileNameSpaces::Kept), c.Kept) << c.Text;
        EXPECT_EQ(FileNameText(c.Text, FileNameSpaces::Underscored), c.Underscored) << c.Text;
    }
}

} // namespace
} // namespace halvorn
