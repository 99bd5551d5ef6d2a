#include "common/AsciiCase.h"
#include "common/EchoedText.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

TEST(AsciiCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(ToAsciiUpper("naxis1-Tan"), "NAXIS1-TAN");
    EXPECT_EQ(ToAsciiLower("RGGB.Fits"), "rggb.fits");
    // Bytes of other scripts pass unchanged, whatever the locale would do with them.
    EXPECT_EQ(ToAsciiUpper("h\xCE\xB1"), "H\xCE\xB1");
    EXPECT_TRUE(EqualsIgnoringCase("BayerPat", "BAYERPAT"));
    EXPECT_FALSE(EqualsIgnoringCase("BAYERPAT", "BAYERPAT2"));
    EXPECT_TRUE(ContainsIgnoringCase("Disk Quota exceeded", "quota"));
    EXPECT_FALSE(ContainsIgnoringCase("quot", "quota"));
}

TEST(AsciiCase, OrdersAsAStrictWeakOrder) {
    EXPECT_FALSE(LessIgnoringCase("naxis", "NAXIS"));
    EXPECT_FALSE(LessIgnoringCase("NAXIS", "naxis"));
    EXPECT_TRUE(LessIgnoringCase("NAXIS", "naxis1"));
    // '_' lies between the upper- and lower-case letters: folding to upper case puts it after every letter.
    EXPECT_TRUE(LessIgnoringCase("z", "_"));
}

TEST(EchoedText, DropsControlCharactersAndCutsLongText) {
    EXPECT_EQ(EchoedText("Canon\fEOS\x7F R6\xC2\x85"), "CanonEOS R6");
    EXPECT_EQ(EchoedText(std::string(80, 'a')), std::string(80, 'a'));
    EXPECT_EQ(EchoedText(std::string(5000, 'a')), std::string(80, 'a') + "\u2026");
    // Characters, not bytes, are counted; a cut never splits one.
    std::string greek;
    for (int i = 0; i < 81; ++i) {
        greek += "\xCE\xB1";
    }
    EXPECT_EQ(EchoedText(greek, 80), greek.substr(0, 160) + "\u2026");
    EXPECT_EQ(EchoedText("bad \xFF byte"), "bad \uFFFD byte");
    EXPECT_EQ(EchoedText(std::string(80, 'a') + "\n\t"), std::string(80, 'a'));
}

} // namespace
} // namespace halvorn
