/*
 * Checks how a finished colour picture is named and written as FITS. The store key and the file
 * stem come from the same target, palette and frame choice but are cleaned up differently.
 * WriteFits puts the picture's own cards first and then adds cards from an optional reference
 * file; a reference that cannot be read costs those cards, while a failed write throws and leaves
 * no partial file.
 */
#include "workflow/ColourPictureFile.h"

#include "pictures/FitsImage.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn {
namespace {

namespace fs = std::filesystem;

struct KeyCase {
    std::string Target;
    ColourPalette Palette;
    bool AllFrames;
    std::string Key;
    std::string Stem;
};

class ColourPictureNames : public ::testing::TestWithParam<KeyCase> {};

// The key trims and capitalizes the target, so "  m 31 " and "M 31" share one entry. The stem
// trims too but keeps the case, and it turns spaces and the angle brackets into underscores:
// "Sh2-101 <Tulip>" ends in "_" for ">" and another "_" before SHO. An empty target gives the stem
// "color".
TEST_P(ColourPictureNames, KeyAndStemFollowTargetPaletteAndFrames) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(ColourPictureFile::StoreKey(c.Target, c.Palette, c.AllFrames), c.Key);
    EXPECT_EQ(ColourPictureFile::FileStem(c.Target, c.Palette, c.AllFrames), c.Stem);
}

// The literal is split after \x1f because a hex escape takes every hex digit that follows, and the
// "a" of "all" would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColourPictureNames,
    ::testing::Values(KeyCase{"  m 31 ", ColourPalette::Rgb, false, "color\x1fM 31|RGB|good", "m_31_RGB"},
                      KeyCase{"M 31", ColourPalette::Hoo, true, "color\x1fM 31|HOO (Ha + OIII)|all\x1f" "all",
                              "M_31_HOO_all"},
                      KeyCase{"NGC 7000", ColourPalette::Hoo, true,
                              "color\x1fNGC 7000|HOO (Ha + OIII)|all\x1f" "all", "NGC_7000_HOO_all"},
                      KeyCase{"", ColourPalette::Rgb, false, "color\x1f|RGB|good", "color_RGB"},
                      KeyCase{"Sh2-101 <Tulip>", ColourPalette::Sho, false,
                              "color\x1fSH2-101 <TULIP>|SHO (SII + Ha + OIII)|good", "Sh2-101__Tulip__SHO"}));

// Each plane holds 12 samples, which must match the 4 x 3 size set on the image.
ColourPicture SmallPicture() {
    ColourPicture picture{.Palette = ColourPalette::Hoo, .Target = "NGC 7000", .Frames = 38};
    picture.Image.Width = 4;
    picture.Image.Height = 3;
    picture.Image.Channels = 3;
    picture.Linear = {std::vector<float>(12, 0.25f), std::vector<float>(12, 0.5f), std::vector<float>(12, 0.75f)};
    return picture;
}

std::vector<std::string> KeywordsOf(const fs::path& path) {
    std::vector<std::string> keywords;
    for (const HeaderCard& card : FitsReader::ReadCards(path)) {
        keywords.push_back(card.Keyword);
    }
    return keywords;
}

TEST(ColourPictureFile, TheHeaderNamesThePictureAndCopiesTheReferencesSky) {
    const testing::TempDir dir;
    const fs::path reference = dir.Path() / "ha.fits";
    const std::vector<float> plane(12, 1.0f);
    // CRVAL1 is given before EXPTIME here, while the picture is expected to hold them the other
    // way round: the copied cards follow the writer's order, not the reference's.
    const FitsWriter::Cards referenceCards{{"DATE-OBS", "2024-09-01T22:00:00"}, {"INSTRUME", " "},
                                           {"CRVAL1", "314.7"}, {"EXPTIME", "300"}};
    FitsWriter::WritePlanes(reference, std::vector<std::span<const float>>{plane}, 4, 3, &referenceCards);
    const fs::path out = dir.Path() / "picture.fits";
    ColourPictureFile::WriteFits(SmallPicture(), out, reference);
    EXPECT_FALSE(fs::exists(out.string() + ".part"));
    const FitsImage read = FitsReader::Read(out);
    EXPECT_EQ(read.Width, 4);
    EXPECT_EQ(read.Height, 3);
    EXPECT_EQ(read.Get({"IMAGETYP"}), "Master Light");
    EXPECT_EQ(read.Get({"OBJECT"}), "NGC 7000");
    EXPECT_EQ(read.Get({"FILTER"}), "HOO (Ha + OIII)");
    EXPECT_EQ(read.GetDouble({"NCOMBINE"}), 38);
    EXPECT_EQ(read.Get({"DATE-OBS"}), "2024-09-01T22:00:00");
    EXPECT_EQ(read.GetDouble({"CRVAL1"}), 314.7);
    // A blank card of the reference is not copied.
    EXPECT_EQ(read.Get({"INSTRUME"}), std::nullopt);
    const auto keywords = KeywordsOf(out);
    // A keyword that is absent gets the length of the list as its position, so the order checks
    // rely on the value checks above to show that the cards exist.
    const auto at = [&](const std::string& keyword) { return std::ranges::find(keywords, keyword) - keywords.begin(); };
    EXPECT_LT(at("IMAGETYP"), at("OBJECT"));
    EXPECT_LT(at("NCOMBINE"), at("DATE-OBS"));
    EXPECT_LT(at("DATE-OBS"), at("EXPTIME"));
    EXPECT_LT(at("EXPTIME"), at("CRVAL1"));
}

TEST(ColourPictureFile, AMissingReferenceOnlyCostsTheCopiedCards) {
    const testing::TempDir dir;
    const fs::path out = dir.Path() / "picture.fits";
    // The path is given but no such file exists, and the call must still write the picture without
    // throwing.
    ColourPictureFile::WriteFits(SmallPicture(), out, dir.Path() / "gone.fits");
    EXPECT_EQ(FitsReader::Read(out).Get({"DATE-OBS"}), std::nullopt);
}

TEST(ColourPictureFile, AFailedWriteLeavesNoPartFile) {
    const testing::TempDir dir;
    // The directory takes the final name, so the finished file cannot move there. The error must
    // reach the caller, and the .part file must be gone by then.
    fs::create_directories(dir.Path() / "picture.fits"); // a folder where the file would go
    EXPECT_THROW(ColourPictureFile::WriteFits(SmallPicture(), dir.Path() / "picture.fits", std::nullopt),
                 fs::filesystem_error);
    EXPECT_FALSE(fs::exists(dir.Path() / "picture.fits.part"));
}

} // namespace
} // namespace halvorn
