/*
 * Covers the path from stack files on disk to a combined picture: telling a file's role, reading
 * its header, lining the stacks up and combining them. The role and header tests work on single
 * names and files. The fixture writes synthetic stacks into a temporary folder, maps role letters
 * to their paths and runs the combination on them. One stack acts as the anchor, green for RGB and
 * Ha for Hoo in these tests, and the others are lined up with it.
 */
#include "colour/StackFiles.h"

#include "support/ColourField.h"
#include "common/NumberCulture.h"
#include "common/OperationErrors.h"
#include "pictures/FitsWriter.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace halvorn {
namespace {

using testing::ColourField;
using testing::TempDir;

struct RoleCase {
    const char* Label;
    const char* Filter;
    const char* Path;
    // No value means that neither the filter nor the file name gives a role.
    std::optional<char> Role;
};

class StackFileRoles : public ::testing::TestWithParam<RoleCase> {};

TEST_P(StackFileRoles, ComeFromTheFilterElseTheLastNamePieceWithOne) {
    EXPECT_EQ(StackFiles::RoleOf(GetParam().Filter, GetParam().Path), GetParam().Role);
}

// The name is split into pieces and read from the end: in M31_Ha_300s the piece 300s has no role,
// so Ha decides. The same order makes R-G-B blue. Only the file name counts, so a folder called Ha
// gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, StackFileRoles,
    ::testing::Values(RoleCase{"PiecesFromTheLast", "", "/n/M31_Ha_300s.fits", 'H'},
                      RoleCase{"FilterWins", "Lum", "/n/M31_R.fits", 'L'},
                      RoleCase{"Brackets", "", "/n/stack[OIII](2).fit", 'O'},
                      RoleCase{"LastPieceWins", "", "/n/R-G-B.fits", 'B'},
                      RoleCase{"FolderNotRead", "", "/Ha/stack_final.fits", std::nullopt},
                      RoleCase{"NoRole", "Dark", "/n/dark_001.fits", std::nullopt}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(StackFiles, RoleNamesAreTheWordsShownAndOtherLettersAlone) {
    EXPECT_EQ(StackFiles::RoleName('L'), "luminance");
    EXPECT_EQ(StackFiles::RoleName('H'), "Ha");
    EXPECT_EQ(StackFiles::RoleName('O'), "OIII");
    EXPECT_EQ(StackFiles::RoleName('X'), "X");
}

void WriteStack(const std::filesystem::path& path, const std::vector<float>& plane, int width, int height,
                const FitsWriter::Cards& cards) {
    // The writer takes a list of planes, so the single plane is wrapped in an array of one span
    // that views it.
    const std::span<const float> planes[] = {plane};
    FitsWriter::WritePlanes(path, planes, width, height, &cards);
}

// NAXIS3 as a header says it, written by hand: the writer sets its own axes.
void WriteCubeHeader(const std::filesystem::path& path, const std::string& depth) {
    std::string header;
    // A FITS header card is exactly 80 characters. The text must not be longer, because 80 -
    // text.size() is unsigned and would wrap round to a huge count.
    const auto card = [&](const std::string& text) { header += text + std::string(80 - text.size(), ' '); };
    card("SIMPLE  =                    T");
    card("BITPIX  =                  -32");
    card("NAXIS   =                    3");
    card("NAXIS1  =                    4");
    card("NAXIS2  =                    2");
    // The depth goes in as given, quotes included, so that a test can choose between a number and
    // a string.
    card("NAXIS3  = " + depth);
    card("FILTER  = ' Ha 7nm '");
    card("OBJECT  = '  M 42 '");
    card("END");
    // FITS files are made of blocks of 2880 bytes. The nine cards fill 720, and blanks fill the
    // rest.
    header.resize(2880, ' ');
    const int planes = depth.find('3') != std::string::npos ? 3 : 1;
    // Four columns, two rows and four bytes per value make 96 bytes for three planes, then padded
    // to a full block.
    std::string data(static_cast<std::size_t>(4 * 2 * 4 * planes), '\0');
    data.resize(2880, '\0');
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary) << header << data;
}

TEST(StackFiles, DescribeReadsFilterTargetSizeAndColourFromTheHeader) {
    const TempDir folder;
    // A quoted 3 with blanks around it still counts as three planes, but '3.0' does not.
    for (const auto& [depth, colour] : {std::pair{std::string("                    3"), true},
                                        std::pair{std::string("'  3  '"), true}, std::pair{std::string("'3.0'"), false}}) {
        // The name carries the role R on purpose, to compete with the Ha filter in the header.
        const std::filesystem::path path = folder / "cube_R.fits";
        WriteCubeHeader(path, depth);
        const StackFile file = StackFiles::Describe(path);
        EXPECT_EQ(file.IsColour, colour) << depth;
        // The header text has blanks at both ends, which are taken off; the blank inside the name
        // stays.
        EXPECT_EQ(file.Filter, "Ha 7nm");
        EXPECT_EQ(file.Target, "M 42");
        EXPECT_EQ(file.Role, 'H') << "the filter name wins over the file name";
        EXPECT_EQ(file.Width, 4);
        EXPECT_EQ(file.Height, 2);
    }
}

class StackFilesCombining : public ::testing::Test {
protected:
    // Other layouts start as copies of this one, so their stacks show the same stars, cropped,
    // shifted or scaled.
    const ColourField Anchor{.Width = 420, .Height = 320, .StarCount = 90};

    std::filesystem::path Write(const std::string& name, const ColourField& layout, double sky, unsigned seed,
                                const std::string& object = "") {
        const std::filesystem::path path = m_folder / name;
        FitsWriter::Cards cards;
        // Without a name no OBJECT card is written at all, which differs from a card with empty
        // text.
        if (!object.empty()) {
            cards.emplace_back("OBJECT", object);
        }
        WriteStack(path, layout.Plane(sky, 1, 1.5, 1, seed), layout.Width, layout.Height, cards);
        return path;
    }

    StackFilesResult Combine(ColourPalette palette, const std::map<char, std::filesystem::path>& files,
                             std::vector<std::string>* statuses = nullptr) const {
        const StackFiles stackFiles(m_combine, NumberCulture::Invariant());
        return stackFiles.Combine(
            palette, files,
            [&](std::string_view status) {
                if (statuses != nullptr) {
                    // Makes a string of its own, because the view may not outlive the callback.
                    statuses->emplace_back(status);
                }
            },
            {});
    }

    TempDir m_folder;
    // The first two collaborators are null, so the combinations here run without them.
    ColourCombine m_combine{nullptr, nullptr, NumberCulture::Invariant()};
};

TEST_F(StackFilesCombining, FilesOfOneNightAreUsedAsTheyAreWithOnlyTheBalanceNote) {
    std::vector<std::string> statuses;
    const StackFilesResult result = Combine(ColourPalette::Rgb,
                                            {{'R', Write("r.fits", Anchor, 200, 1)},
                                             {'G', Write("g.fits", Anchor, 150, 2, "NGC 7023")},
                                             {'B', Write("b.fits", Anchor, 100, 3)}},
                                            &statuses);
    EXPECT_THAT(result.Note, ::testing::StartsWith("star balance R \u00d7"));
    EXPECT_THAT(result.Note, ::testing::Not(::testing::HasSubstr("moved")));
    // Only the green stack has an OBJECT card, and its text becomes the target of the result.
    EXPECT_EQ(result.Target, "NGC 7023");
    EXPECT_EQ(result.Width, Anchor.Width);
    EXPECT_EQ(result.Plate, std::nullopt);
    // The whole list is compared, so wording and order both matter: the anchor is read and
    // searched for stars before any other stack is lined up.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Reading the green stack\u2026",
                                                  "Finding the stars of the green stack\u2026",
                                                  "Lining up the red stack\u2026", "Lining up the blue stack\u2026",
                                                  "Combining RGB\u2026"}));
}

TEST_F(StackFilesCombining, ACroppedShiftedStackIsResampledOntoTheAnchor) {
    ColourField cropped = Anchor;
    cropped.Width = 400;
    cropped.Height = 300;
    // The stars stay spread over the anchor's area while the picture itself is smaller, so the
    // crop cuts the field instead of squeezing it.
    cropped.SpreadWidth = Anchor.Width;
    cropped.SpreadHeight = Anchor.Height;
    cropped.ShiftX = -12.4;
    cropped.ShiftY = -9.3;
    const StackFilesResult result = Combine(ColourPalette::Hoo, {{'H', Write("ha.fits", Anchor, 200, 1, "M 1")},
                                                                 {'O', Write("oiii.fits", cropped, 150, 2)}});
    // The shift of 12.4 and 9.3 pixels has a length of 15.5. The last digit is left open for the
    // fit, and the angle may be shown as minus zero.
    EXPECT_THAT(result.Note, ::testing::MatchesRegex("O moved 15\\.[0-9] px, turned -?0(\\.[0-9]+)?\u00b0 \\(400\u00d7300 "
                                                     "onto 420\u00d7320\\)"));
    EXPECT_EQ(result.Width, 420);
    // Stops the test here on a wrong count, because the next line reads the second plane.
    ASSERT_EQ(result.Combined.Linear.size(), 3U);
    EXPECT_EQ(result.Combined.Linear[1].size(), 420U * 320U);
}

TEST_F(StackFilesCombining, RefusesMissingRolesAndStacksThatCannotBeLinedUp) {
    const std::filesystem::path green = Write("green.fits", Anchor, 150, 2);
    // Red and blue are missing too, yet the message names luminance, so that role is asked for
    // first.
    EXPECT_THAT([&] { Combine(ColourPalette::Lrgb, {{'G', green}}); },
                ::testing::ThrowsMessage<InvalidOperation>(::testing::StrEq("LRGB needs a luminance stack.")));
    ColourField binned = Anchor;
    binned.Width = 210;
    binned.Height = 160;
    binned.SpreadWidth = Anchor.Width;
    binned.SpreadHeight = Anchor.Height;
    // The same stars at half the scale, so moving and turning the picture cannot bring them onto
    // the anchor's.
    binned.Scale = 0.5;
    binned.FwhmPx = 1.6;
    EXPECT_THAT(
        [&] {
            Combine(ColourPalette::Rgb,
                    {{'R', Write("red_bin2.fits", binned, 200, 1)}, {'G', green}, {'B', Write("b.fits", Anchor, 90, 3)}});
        },
        ::testing::ThrowsMessage<InvalidOperation>(::testing::StrEq(
            "The red stack (red_bin2.fits) could not be lined up with the green stack: too few stars match.")));
}

TEST_F(StackFilesCombining, AStoppedTokenCancelsBetweenFiles) {
    std::stop_source source;
    source.request_stop();
    // Built directly because the fixture's Combine passes a token that can never be stopped. Both
    // files are written before the call begins, so a missing file cannot be what ends it.
    const StackFiles stackFiles(m_combine, NumberCulture::Invariant());
    EXPECT_THROW(stackFiles.Combine(ColourPalette::Hoo,
                                    {{'H', Write("h.fits", Anchor, 200, 1)}, {'O', Write("o.fits", Anchor, 100, 2)}},
                                    {}, source.get_token()),
                 Cancelled);
}

} // namespace
} // namespace halvorn
