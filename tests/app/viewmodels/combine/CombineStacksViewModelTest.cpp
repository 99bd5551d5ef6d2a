/*
 * Drives the combine window's view model over small FITS files in a temporary folder, from adding
 * them to the finished combination. Added files become rows, a row's role comes from its FILTER
 * card, the roles decide which palettes are offered, and the chosen palette decides which files
 * are combined. Adding and combining are asynchronous: Settle lets the work finish, and a look at
 * the model before it shows the busy state. A finished combination is read from LastCombined and
 * turned into an editor source.
 */
#include "viewmodels/combine/CombineStacksViewModel.h"

#include "../ManualServices.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "support/ColourField.h"
#include "support/TempDir.h"
#include "viewmodels/combine/CombineFileRow.h"
#include "viewmodels/combine/CombinedSource.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace halvorn::app {
namespace {

using halvorn::testing::ColourField;
using halvorn::testing::ManualServices;
using halvorn::testing::TempDir;

// Each test gets a folder, services and a model of its own. m_model is declared last because it is
// built from m_night and m_services; members are destroyed in reverse, so both outlive it.
class CombineStacks : public ::testing::Test {
protected:
    // A small mono stack with the FILTER card given (none when empty).
    std::string Stack(const std::string& name, const std::string& filter, int width = 8, int height = 6) {
        const std::filesystem::path path = m_folder / name;
        FitsWriter::Cards cards;
        // Without a card the file gives its row no role, which is how the tests get a row that is
        // not used.
        if (!filter.empty()) {
            cards.emplace_back("FILTER", filter);
        }
        const std::vector<float> plane(static_cast<std::size_t>(width * height), 100.0f);
        // The array holds a view, not a copy, so the pixels must live until WritePlanes returns.
        // At the default size they are 8 × 6 = 48 values of 100.
        const std::span<const float> planes[] = {plane};
        FitsWriter::WritePlanes(path, planes, width, height, &cards);
        return path.string();
    }

    // A field of stars, as a stack another program made of one filter.
    std::string StarStack(const std::string& name, const std::string& filter, double sky, unsigned seed) {
        const std::filesystem::path path = m_folder / name;
        FitsWriter::Cards cards{{"FILTER", filter}};
        const std::vector<float> plane = m_field.Plane(sky, 1, 1.5, 1, seed);
        const std::span<const float> planes[] = {plane};
        FitsWriter::WritePlanes(path, planes, m_field.Width, m_field.Height, &cards);
        return path.string();
    }

    void Add(const std::vector<std::string>& paths) {
        m_model.AddFiles(paths);
        // Finishes the reading that AddFiles started, so rows and status can be checked as soon as
        // Add returns.
        m_services.Settle();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const CombineFileRow* row : m_model.Rows()) {
            names.push_back(row->Name().toStdString());
        }
        return names;
    }

    TempDir m_folder;
    ColourField m_field{.Width = 320, .Height = 240, .StarCount = 70};
    ManualServices m_services;
    NightVision m_night{false};
    CombineStacksViewModel m_model{{}, m_night, NumberCulture::Invariant(), m_services.Services()};
};

// A stack the program made is named after its key's digest: its row names its target, filter and night instead;
// a file the user named keeps its name.
TEST_F(CombineStacks, AStoredStacksRowNamesItsTargetFilterAndNight) {
    const std::filesystem::path hashed = m_folder / "324557157900A4AB.fits";
    // The exposure began at 01:20 on 27 March, after midnight, so it counts to the night that
    // started on the evening of the 26th, and the row must show 2025-03-26.
    FitsWriter::Cards cards{{"OBJECT", "M 94"}, {"FILTER", "L"}, {"DATE-OBS", "2025-03-27T01:20:32"}};
    const std::vector<float> plane(48, 100.0f);
    const std::span<const float> planes[] = {plane};
    FitsWriter::WritePlanes(hashed, planes, 8, 6, &cards);
    Add({hashed.string(), Stack("M94_R.fits", "R")});
    EXPECT_EQ(Names(), (std::vector<std::string>{"M94 \u00b7 L \u00b7 2025-03-26", "M94_R.fits"}))
        << "the target as the targets list names it, the night as the sessions give it";
}

TEST_F(CombineStacks, AnEmptyWindowExplainsWhatToAddAndCannotCombine) {
    EXPECT_FALSE(m_model.HasFiles());
    EXPECT_EQ(m_model.PaletteIndex(), -1);
    EXPECT_TRUE(m_model.PaletteNames().isEmpty());
    EXPECT_EQ(m_model.PaletteNote(), QStringLiteral("Add the stacks of one target: a file per filter."));
    EXPECT_FALSE(m_model.CanCombine());
    EXPECT_FALSE(m_model.HasStatus());
    // Eight names put the unused role at index 7, after the real ones; the other tests use 1 for
    // red, 2 for green and 3 for blue.
    EXPECT_EQ(m_model.RoleNames().size(), 8);
    EXPECT_EQ(m_model.RoleNames().last(), QStringLiteral("Not used"));
}

TEST_F(CombineStacks, RowsComeInRoleOrderAfterThoseListedAndRepeatsAreDropped) {
    Add({Stack("lum.fits", "L")});
    const std::string blue = Stack("m31_b.fits", "Blue");
    // This batch is sorted by role among itself and put after lum.fits, which was listed already:
    // red, green, blue, then plain.fits without a role. The blue file stands in the batch twice
    // and gets one row.
    Add({blue, Stack("m31_r.fits", "Red"), Stack("plain.fits", ""), blue, Stack("m31_g.fits", "G")});
    EXPECT_EQ(Names(), (std::vector<std::string>{"lum.fits", "m31_r.fits", "m31_g.fits", "m31_b.fits", "plain.fits"}));
    EXPECT_EQ(m_model.Status(), QString::fromUtf8(CombineStacksViewModel::NoRoleText));
    EXPECT_FALSE(m_model.StatusIsError());

    QSignalSpy files(&m_model, &CombineStacksViewModel::FilesChanged);
    Add({blue});
    EXPECT_EQ(files.count(), 0) << "a path listed already adds nothing";
    EXPECT_EQ(m_model.Status(), QString::fromUtf8(CombineStacksViewModel::NoRoleText)) << "and leaves the status";
}

TEST_F(CombineStacks, UnreadableFilesAreNamedTogetherAndTheOthersStillAdded) {
    const std::filesystem::path text = m_folder / "a.txt";
    std::ofstream(text) << "not a picture";
    // Two files cannot be read, one for its content and one because it does not exist, and both go
    // into one message in the order given. none.fits would ask for the no-role text, but the error
    // takes its place.
    Add({Stack("r.fits", "R"), text.string(), Stack("none.fits", ""), (m_folder / "gone.fits").string()});
    EXPECT_EQ(Names(), (std::vector<std::string>{"r.fits", "none.fits"}));
    EXPECT_EQ(m_model.Status(), QStringLiteral("Not a FITS, XISF or TIFF picture: a.txt, gone.fits."));
    EXPECT_TRUE(m_model.StatusIsError()) << "the unreadable files win over the file without a role";
}

TEST_F(CombineStacks, ARowDescribesItsFileAndItsBarFollowsItsRole) {
    Add({Stack("mystery.fits", "", 12, 9)});
    CombineFileRow& row = *m_model.Rows().at(0);
    EXPECT_EQ(row.Detail(), QStringLiteral("12 × 9 · no FILTER in the header"));
    EXPECT_EQ(row.RoleIndex(), CombineFileRow::NotUsedIndex);
    EXPECT_EQ(row.Bar().alpha(), 0);
    row.SetRoleIndex(1);
    EXPECT_EQ(row.Role(), 'R');
    EXPECT_GT(row.Bar().alpha(), 0);
    EXPECT_GT(row.Bar().red(), row.Bar().blue());
    // DetailOf works from the fields alone, so no file is needed at this path. The row above had
    // no target, and its text leaves that part out.
    StackFile described{.Path = "/x/s.fits",
                        .Role = {},
                        .Filter = "Ha 7nm",
                        .Target = "M 42",
                        .Width = 4,
                        .Height = 2,
                        .IsColour = true};
    EXPECT_EQ(CombineFileRow::DetailOf(described),
              QStringLiteral("4 × 2 · M 42 · FILTER Ha 7nm · color: its brightness is used"));
}

// One set of files and what the model must offer for it; an empty palette list means no picture
// can be made.
struct PaletteCase {
    const char* Label;
    std::vector<std::pair<const char*, const char*>> Files; // name, filter
    std::vector<const char*> Palettes;
    const char* Note;
};

class CombinePalettes : public CombineStacks, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(CombinePalettes, FollowTheRolesWithTheirNote) {
    std::vector<std::string> paths;
    for (const auto& [name, filter] : GetParam().Files) {
        paths.push_back(Stack(name, filter));
    }
    Add(paths);
    QStringList expected;
    for (const char* name : GetParam().Palettes) {
        expected << QString::fromUtf8(name);
    }
    EXPECT_EQ(m_model.PaletteNames(), expected);
    EXPECT_EQ(m_model.PaletteIndex(), expected.isEmpty() ? -1 : 0);
    EXPECT_EQ(m_model.PaletteNote().toStdString(), GetParam().Note);
    // A palette alone is not enough: TwiceRed still offers RGB, but two files share the red role,
    // and combining has to wait until one is set aside.
    EXPECT_EQ(m_model.CanCombine(), !expected.isEmpty() && m_model.Duplicates().isEmpty());
}

// Sho also offers HOO, as it has Ha and OIII, while RgbAndNarrowband offers no SHO for want of
// SII. In TwiceRed the names R and Red lead to the same role, and the note about the repeat takes
// the place of the palette's own.
INSTANTIATE_TEST_SUITE_P(
    Table, CombinePalettes,
    ::testing::Values(
        PaletteCase{"Lrgb",
                    {{"l.fits", "L"}, {"r.fits", "R"}, {"g.fits", "G"}, {"b.fits", "B"}},
                    {"LRGB", "RGB"},
                    "Luminance for the detail, RGB for the color. The channels are lined up on the luminance stack "
                    "by their stars."},
        PaletteCase{"Sho",
                    {{"s.fits", "SII"}, {"h.fits", "Ha"}, {"o.fits", "OIII"}},
                    {"SHO (SII + Ha + OIII)", "HOO (Ha + OIII)"},
                    "SII as red, Ha as green, OIII as blue. The channels are lined up on the Ha stack by their stars."},
        PaletteCase{"RgbAndNarrowband",
                    {{"r.fits", "R"}, {"g.fits", "G"}, {"b.fits", "B"}, {"h.fits", "Ha"}, {"o.fits", "OIII"}},
                    {"RGB", "HOO (Ha + OIII)"},
                    "Red, green and blue filters as they are. The channels are lined up on the green stack by their "
                    "stars."},
        PaletteCase{"NoPalette",
                    {{"r.fits", "R"}, {"g.fits", "G"}},
                    {},
                    "These filters make no color picture: RGB needs red, green and blue; LRGB adds luminance; HOO "
                    "needs Ha and OIII; SHO adds SII."},
        PaletteCase{"TwiceRed",
                    {{"r1.fits", "R"}, {"r2.fits", "Red"}, {"g.fits", "G"}, {"b.fits", "B"}},
                    {"RGB"},
                    "More than one file is set to red: set the others to Not used."}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST_F(CombineStacks, TheChosenPaletteStaysWhileOfferedAndGoesWithItsRoles) {
    Add({Stack("l.fits", "L"), Stack("r.fits", "R"), Stack("g.fits", "G"), Stack("b.fits", "B")});
    // Index 1 of LRGB and RGB is RGB. It differs from the default 0, so keeping the choice can be
    // told from falling back to the first palette.
    m_model.SetPaletteIndex(1);
    ASSERT_EQ(m_model.Palette(), ColourPalette::Rgb);
    Add({Stack("h.fits", "Ha")});
    EXPECT_EQ(m_model.Palette(), ColourPalette::Rgb) << "HOO needs OIII as well";
    // Without luminance LRGB is gone and RGB moves from index 1 to 0; the choice follows the
    // palette and not its index.
    m_model.RemoveFile(0);
    EXPECT_EQ(m_model.Palette(), ColourPalette::Rgb);
    // The rows are now red, green, blue and Ha, so index 2 is the blue file.
    m_model.Rows().at(2)->SetRoleIndex(CombineFileRow::NotUsedIndex);
    EXPECT_EQ(m_model.PaletteIndex(), -1) << "without blue no palette is left";
    EXPECT_FALSE(m_model.CanCombine());
    m_model.Rows().at(2)->SetRoleIndex(3);
    // Red turned to green makes two greens and leaves no red; setting it back to 1 restores the
    // full set.
    m_model.Rows().at(0)->SetRoleIndex(2);
    EXPECT_EQ(m_model.Duplicates(), QStringLiteral("green"));
    EXPECT_FALSE(m_model.CanCombine());
    m_model.Rows().at(0)->SetRoleIndex(1);
    EXPECT_TRUE(m_model.CanCombine());
}

TEST_F(CombineStacks, CombiningHandsOnTheRolesOfThePaletteInItsOrder) {
    // The files are given as L, B, G, R, so the red, green, blue order of the result below cannot
    // come from the order of adding.
    Add({StarStack("lum.fits", "L", 300, 4), StarStack("blue.fits", "B", 100, 3), StarStack("green.fits", "G", 150, 2),
         StarStack("red.fits", "R", 200, 1)});
    m_model.SetPaletteIndex(1); // RGB: the luminance takes no part
    ASSERT_EQ(m_model.Palette(), ColourPalette::Rgb);
    QSignalSpy combined(&m_model, &CombineStacksViewModel::Combined);
    QStringList statuses;
    // Keeps each status as it is told, since the reading texts have been replaced by the time
    // Settle returns.
    QObject::connect(&m_model, &CombineStacksViewModel::StatusChanged, [&] { statuses << m_model.Status(); });
    m_model.Combine();
    EXPECT_TRUE(m_model.Busy());
    EXPECT_FALSE(m_model.CanCombine());
    m_services.Settle();
    EXPECT_FALSE(m_model.Busy());
    ASSERT_EQ(combined.count(), 1);
    ASSERT_TRUE(m_model.LastCombined());
    const CombinedStacks& result = *m_model.LastCombined();
    EXPECT_EQ(result.Palette, ColourPalette::Rgb);
    EXPECT_EQ(result.Paths, (std::vector<std::string>{(m_folder / "red.fits").string(),
                                                      (m_folder / "green.fits").string(),
                                                      (m_folder / "blue.fits").string()}));
    ASSERT_GE(statuses.size(), 2);
    // Green comes first although red heads the palette, as the other channels are lined up on the
    // green stack.
    EXPECT_EQ(statuses.front(), QStringLiteral("Reading the green stack…"));
    EXPECT_THAT(m_model.Status().toStdString(), ::testing::StartsWith("Combined: star balance"));
    EXPECT_FALSE(m_model.StatusIsError());

    const EditorSource source = EditorSourceFromFiles(result, "/tmp/scratch");
    EXPECT_EQ(source.Title, "red · RGB") << "no OBJECT: the first file's name stands for the target";
    EXPECT_EQ(source.FileStem, "red_RGB");
    EXPECT_THAT(source.Detail, ::testing::StartsWith("red.fits · green.fits · blue.fits · star balance"));
    EXPECT_EQ(source.Picture.Planes.size(), 3u);
    EXPECT_EQ(source.Picture.Width, m_field.Width);
    EXPECT_TRUE(source.FitFullResolution);
    EXPECT_EQ(source.Inputs, result.Paths);
}

TEST_F(CombineStacks, AStoppedCombinationKeepsTheRowsAndAFailureShowsItsMessage) {
    Add({StarStack("h.fits", "Ha", 200, 1), StarStack("o.fits", "OIII", 100, 2)});
    QSignalSpy combined(&m_model, &CombineStacksViewModel::Combined);
    m_model.Combine();
    // Cancelled before Settle, so the combination cannot have finished. That ends in a plain
    // status, not an error, and the files stay ready for another try.
    m_model.CancelCombine();
    m_services.Settle();
    EXPECT_EQ(m_model.Status(), QStringLiteral("Cancelled."));
    EXPECT_FALSE(m_model.StatusIsError());
    EXPECT_EQ(m_model.Rows().size(), 2u);
    EXPECT_TRUE(m_model.CanCombine()) << "the user may try again";

    // The row remains although its file is gone, so the loss shows when the combination reads it,
    // and the message must name the file.
    std::filesystem::remove(m_folder / "o.fits");
    m_model.Combine();
    m_services.Settle();
    EXPECT_TRUE(m_model.StatusIsError());
    EXPECT_THAT(m_model.Status().toStdString(), ::testing::HasSubstr("o.fits"));
    // Neither the cancelled nor the failed run may announce a result.
    EXPECT_EQ(combined.count(), 0);
    EXPECT_FALSE(m_model.Busy());
}

} // namespace
} // namespace halvorn::app
