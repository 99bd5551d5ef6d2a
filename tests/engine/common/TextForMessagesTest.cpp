#include "common/AsciiCase.h"
#include "common/EchoedText.h"
#include "common/FailureReason.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <stdexcept>
#include <string>
#include <system_error>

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

// A failure worded for the user: the file system's reason and the file, never the library's own words.
TEST(FailureReason, WordsLibraryErrorsAsSentencesNamingTheFile) {
    const std::filesystem::filesystem_error missing("cannot open file", "/night/m31.fits",
                                                    std::make_error_code(std::errc::no_such_file_or_directory));
    EXPECT_EQ(FailureReason(missing), "No such file or directory");
    EXPECT_EQ(FailureSentence(missing, 200), "Could not use /night/m31.fits: No such file or directory.");
    const std::filesystem::filesystem_error unnamed("cannot copy", std::make_error_code(std::errc::no_space_on_device));
    EXPECT_EQ(FailureSentence(unnamed, 200), "A file could not be used: No space left on device.");
    const std::ios_base::failure stream("basic_filebuf::underflow error reading the file");
    EXPECT_EQ(FailureReason(stream), "the file could not be read");
    EXPECT_EQ(FailureSentence(stream, 200), "A file could not be read.");
    const std::runtime_error steering("The look has no field '\x1b[2J" + std::string(500, 'k') + "'");
    EXPECT_EQ(FailureSentence(steering, 40), "The look has no field '[2J" + std::string(14, 'k') + "\u2026");
}

} // namespace
} // namespace halvorn
