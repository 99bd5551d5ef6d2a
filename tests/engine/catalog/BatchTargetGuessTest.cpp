/*
 * Checks the path from a frame's recorded object name and file path to the target name it is filed
 * under. Two tables drive the guess from object and path and the recognition of catalogue
 * designations; the remaining tests cover dates, panel folders, derived image names and the
 * canonical spelling. An object name that says something about the target wins, and the path is
 * read when it doesn't. An empty string stands for no target in the tables, while NameFrame leaves
 * a frame's Object without a value when the path gives nothing.
 */
#include "catalog/BatchTargetGuess.h"

#include "catalog/BatchTargetNames.h"
#include "catalog/TargetCleanser.h"
#include "measure/FrameResult.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorn {
namespace {

// One row of the table below. Name becomes the test's suffix, so it must be unique within the
// table and hold no spaces or punctuation. An empty Target means that neither the object nor the
// path names anything.
struct PathCase {
    const char* Name;
    const char* Object;
    const char* Path;
    const char* Target;
};

class TargetOfFrame : public ::testing::TestWithParam<PathCase> {};

TEST_P(TargetOfFrame, ComesFromTheObjectOrThePath) {
    EXPECT_EQ(BatchTargetGuess::ObjectOrGuess(GetParam().Object, GetParam().Path), GetParam().Target);
}

// The rows fix which source wins. "Panel 2" says nothing about the target, so /data/M31 supplies
// M31. With an empty object, "Light_M 31_300.0s" in the file name beats the folder "Andromeda
// Galaxy" and gives M31. A panel folder such as "pan 2" borrows its parent's name, giving "Heart
// Nebula pan 2", whereas "m31_2" already holds a designation and becomes "M31_2". A dated folder
// counts when the words after its date are a known name, so "Heart Nebula" is taken and "Garden
// Test" is not.
INSTANTIATE_TEST_SUITE_P(
    Table, TargetOfFrame,
    ::testing::Values(
        PathCase{"ObjectWins", "NGC 7000", "/data/M31/Light_M31_300s_Bin1_0001.fits", "NGC 7000"},
        PathCase{"UnknownObjectIsGuessed", "Unknown", "/data/M31/frame_0001.fits", "M31"},
        PathCase{"PanelObjectIsGuessed", "Panel 2", "/data/M31/frame_0001.fits", "M31"},
        PathCase{"EmptyObjectIsGuessed", " ", "/data/ngc7000/frame_0001.fits", "NGC 7000"},
        PathCase{"CaptureFileNameDesignationBeatsFolderPhrase", "",
                 "/data/Andromeda Galaxy/Light_M 31_300.0s_Bin1_0001.fits", "M31"},
        PathCase{"DatedFolderWithKnownName", "", "/mnt/Astro/2024-09-01 Heart Nebula/Lights/frame_0001.fits",
                 "Heart Nebula"},
        PathCase{"DatedFolderWithoutKnownName", "", "/mnt/2024-09-01 Garden Test/frame_0001.fits", ""},
        PathCase{"PanelFolderTakesItsParentsName", "", "/data/Heart Nebula/pan 2/Light_0001.fits",
                 "Heart Nebula pan 2"},
        PathCase{"JunkFoldersGiveNothing", "",
                 "/home/ZWO ASI2600/Ha/Cassiopeia/Backyard/calibration/2024_09_01/frame_0001.fits", ""},
        PathCase{"NonAsciiJunkIsLowerCased", "", "/mnt/PRÓBY/WIEŚ/frame_0001.fits", ""},
        PathCase{"DwarfFolderTarget", "", "/mnt/DWARF_RAW_TELE_Comet Tail_EXP_15_GAIN_80_2024-10-01/x_0001.fits",
                 "Comet Tail"},
        PathCase{"DesignationPanelFolderKeepsItsNumber", "", "/data/m31_2/frame_0001.fits", "M31_2"},
        PathCase{"RelativePath", "", "Rosette/frame_0001.fits", "Rosette"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Text is tried as written, so rows may hold odd spacing, letter case or trailing words.
struct DesignationCase {
    const char* Name;
    const char* Text;
    const char* Designation; // empty: none
};

class CatalogueDesignation : public ::testing::TestWithParam<DesignationCase> {};

TEST_P(CatalogueDesignation, IsFoundInAnySpelling) {
    const auto found = BatchTargetNames::AsCatalogueDesignation(GetParam().Text);
    // A missing designation is folded into the empty string, which is how the table writes "none".
    EXPECT_EQ(found.value_or(""), GetParam().Designation);
}

// What follows the number decides whether it counts. "North America" and "_stacked" are dropped
// and leave NGC 7000, but "M31 session" and "M31 light 001" give no designation at all. A single
// letter joined to the number belongs to it and is upper-cased, so "ngc 2237a" becomes "NGC
// 2237A".
INSTANTIATE_TEST_SUITE_P(Table, CatalogueDesignation,
                         ::testing::Values(DesignationCase{"Sh2Dash", "Sh2-155", "Sh2-155"},
                                           DesignationCase{"SharplessWord", "sharpless 155", "Sh2-155"},
                                           DesignationCase{"MessierZeros", "M 031", "M31"},
                                           DesignationCase{"IcJoined", "IC434", "IC 434"},
                                           DesignationCase{"BarnardShort", "b33", "Barnard 33"},
                                           DesignationCase{"FiveDigits", "M12345", ""},
                                           DesignationCase{"LetterTail", "ngc 2237a", "NGC 2237A"},
                                           DesignationCase{"NameAfterIt", "NGC 7000 North America", "NGC 7000"},
                                           DesignationCase{"ProductTail", "NGC 7000_stacked", "NGC 7000"},
                                           DesignationCase{"JunkTail", "M31 session", ""},
                                           DesignationCase{"FrameWords", "M31 light 001", ""},
                                           DesignationCase{"Blank", "  ", ""},
                                           DesignationCase{"Plain", "M 31", "M31"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(BatchTargetGuess, DatesAndPanelsAreRecognised) {
    for (const char* date : {"2024-09-01", "1/9/24", "01_09_2024"}) {
        EXPECT_TRUE(BatchTargetGuess::IsDateToken(date)) << date;
    }
    // These fail on different grounds: two four-digit groups, two groups instead of three, a
    // three-digit group, and a group that isn't a number.
    for (const char* notDate : {"2024-2024-01", "1-2", "123-1-1", "a-1-1"}) {
        EXPECT_FALSE(BatchTargetGuess::IsDateToken(notDate)) << notDate;
    }
    EXPECT_TRUE(BatchTargetGuess::IsDateFolderName("2024-09-01 M31"));
    // The fallback "-" differs from the expected text, so a missing result fails the check instead
    // of passing unnoticed.
    EXPECT_EQ(BatchTargetGuess::StripLeadingDate("2024-09-01 - M31").value_or("-"), "M31");
    EXPECT_FALSE(BatchTargetGuess::StripLeadingDate("2024-09-01"));
    EXPECT_TRUE(BatchTargetGuess::IsPanelFolder("M31_2"));
    EXPECT_TRUE(BatchTargetGuess::IsPanelFolder("NGC7000_1-3"));
    // A panel folder needs both a name before the underscore and a number after it.
    EXPECT_FALSE(BatchTargetGuess::IsPanelFolder("_2"));
    EXPECT_FALSE(BatchTargetGuess::IsPanelFolder("M31_"));
    EXPECT_EQ(BatchTargetGuess::TargetForFrame("astro/frame_0001.fits"), "");
    for (const char* derived : {"2024-09-01_22-14-05_slot3", "Rosette-001", "Rosette.1234", "stacked M31"}) {
        EXPECT_TRUE(BatchTargetGuess::IsDerivedImageName(derived)) << derived;
    }
    // Near misses of the list above: a date and time without a slot, two digits after an
    // underscore, a bare number, and digits that follow a letter.
    for (const char* plain : {"2024-09-01_22-14-05", "Rosette_12", "1234", "Rosette x123"}) {
        EXPECT_FALSE(BatchTargetGuess::IsDerivedImageName(plain)) << plain;
    }
}

TEST(BatchTargetGuess, NamesLightFramesOnly) {
    FrameResult light;
    light.Path = "/data/M31/frame_0001.fits";
    light.ImageType = "Light Frame";
    light.Object = "Panel 2";
    BatchTargetGuess::NameFrame(light);
    EXPECT_EQ(light.Object, "M31");

    // Copied after naming, so the copy starts with Object "M31" and keeps the light frame's type
    // and path.
    FrameResult named = light;
    named.Object = " NGC 7000 "; // a name of its own, trimmed
    BatchTargetGuess::NameFrame(named);
    EXPECT_EQ(named.Object, "NGC 7000");

    FrameResult nothingFound = light;
    nothingFound.Path = "/data/astro/frame_0001.fits";
    // The Object is cleared, not blanked, so the check below can tell "no value" from an empty
    // name.
    nothingFound.Object.reset();
    BatchTargetGuess::NameFrame(nothingFound);
    EXPECT_FALSE(nothingFound.Object.has_value());

    // The same "Panel 2" that became M31 on a light frame must survive here, because the image
    // type keeps a flat out of the naming.
    FrameResult flat = light;
    flat.ImageType = "Flat Field";
    flat.Object = "Panel 2";
    BatchTargetGuess::NameFrame(flat);
    EXPECT_EQ(flat.Object, "Panel 2");
}

TEST(TargetCleanser, GivesOneSpelling) {
    // Spacing and zeros are settled and a Messier number is preferred: NGC 1976 is M42, while NGC
    // 891 has none and keeps its own name.
    EXPECT_EQ(TargetCleanser::Canonical("ngc  1976"), "M42");
    EXPECT_EQ(TargetCleanser::Canonical("ngc 0891"), "NGC 891");
    EXPECT_EQ(TargetCleanser::Canonical("Sh2-155"), "Sh2-155");
    EXPECT_EQ(TargetCleanser::Canonical("m 031"), "M31");
    EXPECT_EQ(TargetCleanser::Canonical(" \t "), "");
    EXPECT_EQ(TargetCleanser::Canonical("Heart   Nebula"), "Heart Nebula");
}

} // namespace
} // namespace halvorn
