/*
 * Checks how an editor's frame, logo and sky notes take their settings, draw the preview and reach
 * saved pictures. A test makes an editor from a small generated picture, sets properties on
 * Frame() or SkyNotes(), and calls m_services.Settle() so that queued drawing, searching and
 * saving have run before it looks. m_settings.Frame is the saved record: filled before an editor
 * is made, it is what that editor restores; afterwards it holds what the editor wrote. The angle
 * texts and the fit of a plate solution are checked without an editor.
 */
#include "EditorFixture.h"

#include "decorations/PictureFrame.h"
#include "pictures/TiffReader.h"
#include "support/TempDir.h"
#include "viewmodels/editor/EditorFrame.h"
#include "viewmodels/editor/EditorSkyNotes.h"

#include <QImage>

#include <filesystem>
#include <fstream>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// Indices of the frame's colours by name, in the palette's order.
constexpr int Black = 0;
constexpr int Charcoal = 1;
constexpr int WarmGrey = 5;
constexpr int Ivory = 7;
constexpr int Gold = 9;
constexpr int Copper = 10;

// Adds a title, a logo file and a scratch folder to the common fixture. The editor is made inside
// each test, so a test can fill m_settings.Frame first.
class EditorFrameSettings : public EditorFixture {
protected:
    // The title has to be in the source before the editor is made, because the frame's first title
    // is derived from it.
    std::unique_ptr<EditorViewModel> Titled(const std::string& title) {
        EditorSource source = SourceOf(GeneratedPicture(3, 64, 48));
        source.Title = title;
        return Make(std::move(source));
    }

    // Gives the path as a std::string, the form in which the saved record holds LogoPath, so the
    // two compare directly.
    std::string WriteLogo(const std::string& name, QColor colour = Qt::red) {
        QImage logo(20, 20, QImage::Format_ARGB32);
        logo.fill(colour);
        const fs::path path = m_out / name;
        logo.save(QString::fromStdString(path.string()), "PNG");
        return path.string();
    }

    // Belongs to the fixture, so the folder outlives the editors a test makes as locals.
    testing::TempDir m_out;
};

// With no saved record the frame takes the first style's own values: black mat, gold line, ivory
// text, title centred at index 1 and letter-spaced.
TEST_F(EditorFrameSettings, AFirstEditorStartsWithTheGalleryMat) {
    const auto editor = Titled("M31 \u00b7 Andromeda \u00b7 40 frames");
    EditorFrame& frame = *editor->Frame();
    EXPECT_EQ(frame.FrameStyleIndex(), 0);
    EXPECT_EQ(frame.FrameColourIndex(), Black);
    EXPECT_EQ(frame.FrameLineColourIndex(), Gold);
    EXPECT_EQ(frame.FrameTextColourIndex(), Ivory);
    EXPECT_EQ(frame.FrameAlign(), 1);
    EXPECT_TRUE(frame.FrameSpaced());
    EXPECT_EQ(frame.FrameTextSize(), 1);
    EXPECT_EQ(frame.FrameBorder(), 1);
    EXPECT_FALSE(frame.FrameOn());
    EXPECT_FALSE(frame.LogoOn());
    EXPECT_EQ(frame.LogoFileName(), "No file chosen");
    // The title is the part of the source's title before the first middle dot, without the space
    // around it: "M31 · Andromeda · 40 frames" gives "M31".
    EXPECT_EQ(frame.FrameTitle(), "M31");
    EXPECT_EQ(frame.FrameTitleFont(), "DejaVu Serif");
    EXPECT_EQ(frame.FrameSubtitleFont(), "DejaVu Sans");
    EXPECT_EQ(frame.FrameColour().value("Name").toString(), "Black");
    // Opening draws and saves nothing.
    m_services.Settle();
    // The record must stay empty here, or merely opening an editor would store defaults that the
    // user did not choose.
    EXPECT_FALSE(m_settings.Frame.has_value());
    EXPECT_TRUE(frame.FrameOverlay().isNull());
    EXPECT_EQ(frame.FrameSizeText(), "");
}

// One saved record and what an editor made from it must show. Name is printed with a failure to
// tell the cases apart.
struct RestoreCase {
    const char* Name;
    SavedFrame Saved;
    int Style;
    int FrameColour;
    int Align;
    bool Spaced;
    QString TitleFont;
};

// A known style keeps the saved choices as far as they are valid; an unknown style discards them
// for the first style's own.
TEST_F(EditorFrameSettings, RestoresWhatTheLastEditorSaved) {
    SavedFrame museum;
    museum.Style = "Museum";
    // Hex without a leading # and in lower case is found in the palette all the same, here as
    // Copper.
    museum.FrameHex = "b87340";
    // Out of range on purpose: the alignment indices end at 2, so 7 is restored as 2.
    museum.Align = 7;
    museum.SpacedTitle = false;
    // A font that is not installed falls back to the default title font, in both cases below.
    museum.TitleFont = "Not Installed Here";
    // Copied after the other fields are set, so this record still asks for copper, alignment 7 and
    // no spacing. The result of black, 1 and true shows that none of these survive an unknown
    // style.
    SavedFrame unknown = museum;
    unknown.Style = "Unknown";
    const std::vector<RestoreCase> cases{
        {"a saved museum frame in copper", museum, 1, Copper, 2, false, "DejaVu Serif"},
        {"an unknown style takes the first style's own", unknown, 0, Black, 1, true, "DejaVu Serif"},
    };
    for (const RestoreCase& c : cases) {
        // Must come before Titled, since the editor reads the saved record while it is being made.
        m_settings.Frame = c.Saved;
        const auto editor = Titled("stack");
        const EditorFrame& frame = *editor->Frame();
        EXPECT_EQ(frame.FrameStyleIndex(), c.Style) << c.Name;
        EXPECT_EQ(frame.FrameColourIndex(), c.FrameColour) << c.Name;
        EXPECT_EQ(frame.FrameAlign(), c.Align) << c.Name;
        EXPECT_EQ(frame.FrameSpaced(), c.Spaced) << c.Name;
        EXPECT_EQ(frame.FrameTitleFont(), c.TitleFont) << c.Name;
    }
}

// Each number lies outside its range and comes back as the nearest end: text size 9 as 2, border
// -1 as 0, logo size 100 as 30, opacity 0 as 0.1.
TEST_F(EditorFrameSettings, ClampsValuesAndDropsAMissingLogo) {
    SavedFrame saved;
    saved.TextSize = 9;
    saved.BorderWidth = -1;
    saved.LogoOn = true;
    // The file is not created, so the path is dropped and the logo goes off with it, although the
    // record has LogoOn set.
    saved.LogoPath = (m_out / "gone.png").string();
    saved.LogoSize = 100;
    saved.LogoOpacity = 0;
    saved.LogoPlace = "TopLeft";
    saved.NotesDensity = 0.3;
    m_settings.Frame = saved;
    // Nothing but a space stands before the first dot, so the title is empty; the text after the
    // dot is not used in its place.
    const auto editor = Titled(" \u00b7 starts with a dot");
    const EditorFrame& frame = *editor->Frame();
    EXPECT_EQ(frame.FrameTitle(), "");
    EXPECT_EQ(frame.FrameTextSize(), 2);
    EXPECT_EQ(frame.FrameBorder(), 0);
    EXPECT_EQ(frame.LogoPath(), "");
    EXPECT_FALSE(frame.LogoOn());
    EXPECT_EQ(frame.LogoSize(), 30);
    EXPECT_DOUBLE_EQ(frame.LogoOpacity(), 0.1);
    EXPECT_EQ(frame.LogoPlaceIndex(), 3);
}

// A style replaces colours, alignment and letter spacing together, while the text size is left to
// the user.
TEST_F(EditorFrameSettings, ChoosingAStylePutsItsColoursAndSavesOnce) {
    const auto editor = Colour();
    EditorFrame& frame = *editor->Frame();
    frame.SetFrameTextSize(1.5);
    // Lets the save from the text size finish first, so that what follows comes from the change of
    // style.
    m_services.Settle();
    Announcements seen(frame);
    frame.SetFrameStyleIndex(2);
    EXPECT_EQ(frame.FrameColourIndex(), Ivory);
    EXPECT_EQ(frame.FrameLineColourIndex(), WarmGrey);
    EXPECT_EQ(frame.FrameTextColourIndex(), Charcoal);
    EXPECT_EQ(frame.FrameAlign(), 0);
    EXPECT_FALSE(frame.FrameSpaced());
    EXPECT_EQ(frame.FrameTextSize(), 1.5);
    // Several properties change with the style, yet the index itself is announced once.
    EXPECT_EQ(seen.Count("FrameStyleIndexChanged"), 1);
    m_services.Settle();
    ASSERT_TRUE(m_settings.Frame.has_value());
    EXPECT_EQ(m_settings.Frame->Style, "Instant");
    // Colours are saved as upper-case hex without #; this one is Ivory, the mat's colour checked
    // above.
    EXPECT_EQ(m_settings.Frame->FrameHex, "F3EEE2");
    EXPECT_EQ(m_settings.Frame->Align, 0);
    EXPECT_EQ(m_settings.Frame->TextSize, 1.5);
    // The saved record keeps the sky notes' settings as they were read.
    EXPECT_EQ(m_settings.Frame->NotesDensity, 0.7);
    // Back to the gallery mat: its own colours, whatever the user had chosen.
    frame.SetFrameColour(QStringLiteral("Copper"));
    frame.SetFrameStyleIndex(0);
    EXPECT_EQ(frame.FrameColourIndex(), Black);
    EXPECT_EQ(frame.FrameAlign(), 1);
    EXPECT_TRUE(frame.FrameSpaced());
    frame.SetFrameColour(QStringLiteral("Mauve"));
    EXPECT_EQ(frame.FrameColourIndex(), Black) << "a colour not in the list changes nothing";
    // A colour may be given by hex as well as by name: with # and in lower case it still finds
    // Copper.
    frame.SetFrameColour(QStringLiteral("#b87340"));
    EXPECT_EQ(frame.FrameColourIndex(), Copper);
}

// Three changes follow one another without a Settle between them, so the earlier drawings are out
// of date by the time they could be shown.
TEST_F(EditorFrameSettings, ThePreviewFollowsTheFrameAndOnlyTheNewestShows) {
    const auto editor = Colour(); // 64 × 48: u = 0.64
    EditorFrame& frame = *editor->Frame();
    m_services.Settle();
    // An empty title and the border back at 1 leave margins that can be checked by hand.
    frame.SetFrameTitle(QString());
    frame.SetFrameOn(true);
    frame.SetFrameBorder(2);
    frame.SetFrameBorder(1);
    m_services.Settle();
    // One overlay for three changes: a drawing overtaken by a newer change is not shown, and none
    // is left pending.
    EXPECT_EQ(frame.OverlaysShown(), 1);
    EXPECT_EQ(frame.OverlaysPending(), 0);
    // The margins are added to the picture: 64 + 4 + 4 = 72 across and 48 + 4 + 5 = 57 down.
    EXPECT_EQ(frame.FrameSizeText(), "Saved at 72 \u00d7 57");
    EXPECT_EQ(frame.FrameMarginList(), (QList<double>{4, 4, 4, 5}));
    EXPECT_EQ(frame.FrameOverlay().size(), QSize(72, 57));
    // Off with nothing else to draw: the preview goes.
    frame.SetFrameOn(false);
    m_services.Settle();
    EXPECT_TRUE(frame.FrameOverlay().isNull());
    EXPECT_EQ(frame.FrameSizeText(), "");
    EXPECT_EQ(frame.FrameMarginList(), (QList<double>{0, 0, 0, 0}));
}

// The switch alone gives nothing to draw, so there is neither a look nor a saved record until a
// file is chosen.
TEST_F(EditorFrameSettings, ALogoSwitchedOnWithoutAFileWritesNothing) {
    const auto editor = Colour();
    EditorFrame& frame = *editor->Frame();
    m_services.Settle();
    frame.SetLogoOn(true);
    m_services.Settle();
    EXPECT_FALSE(m_settings.Frame.has_value());
    EXPECT_FALSE(frame.FrameLookNow().has_value());
}

// Choosing a readable file also switches the logo on. A file that cannot be read leaves the
// earlier logo in place and reports through the editor's status.
TEST_F(EditorFrameSettings, ChoosesALogoOrKeepsTheOldOneWithAnError) {
    const auto editor = Colour();
    EditorFrame& frame = *editor->Frame();
    const std::string logo = WriteLogo("logo.png");
    frame.SetLogo(QString::fromStdString(logo));
    EXPECT_TRUE(frame.LogoOn());
    EXPECT_EQ(frame.LogoFileName(), "logo.png");
    EXPECT_TRUE(frame.HasLogoFile());
    m_services.Settle();
    ASSERT_TRUE(m_settings.Frame.has_value());
    EXPECT_EQ(m_settings.Frame->LogoPath, logo);
    EXPECT_TRUE(m_settings.Frame->LogoOn);
    // With the frame off the logo alone is drawn, on the picture's own size.
    EXPECT_EQ(frame.FrameSizeText(), "Saved at 64 \u00d7 48");
    {
        // The inner scope closes the stream, so the text is on disk before SetLogo opens the file.
        // The .png ending does not help, as the content has to decode.
        std::ofstream bad(m_out / "bad.png");
        bad << "not a picture";
    }
    frame.SetLogo(QString::fromStdString((m_out / "bad.png").string()));
    EXPECT_EQ(editor->Status(), "Could not read bad.png as a picture (PNG, JPG or WebP).");
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_EQ(frame.LogoPath(), QString::fromStdString(logo));
    // The next editor starts with the logo on.
    const auto next = Colour();
    EXPECT_TRUE(next->Frame()->LogoOn());
    EXPECT_EQ(next->Frame()->LogoPath(), QString::fromStdString(logo));
}

// Uses the same frame as the preview test, so the file and the copy must both measure 72 × 57.
TEST_F(EditorFrameSettings, SavedPicturesCarryTheFrame) {
    const auto editor = Colour();
    EditorFrame& frame = *editor->Frame();
    frame.SetFrameTitle(QString());
    frame.SetFrameOn(true);
    m_services.Settle();
    const fs::path target = m_out / "framed.tif";
    editor->SavePictureAsync(QString::fromStdString(target.string()));
    m_services.Settle();
    // An ASSERT, because reading the file below makes no sense when the save failed.
    ASSERT_EQ(editor->Status(), "Saved framed.tif.");
    const FitsImage saved = TiffReader::ReadHeaderOnly(target);
    EXPECT_EQ(saved.Width, 72);
    EXPECT_EQ(saved.Height, 57);
    // Copies carry it too.
    std::optional<QSize> copied;
    // The callback receives the finished picture and hands back its size. It writes to a local by
    // reference, which is why Settle must run before the test ends.
    editor->CopyPictureAsync([&](const QImage& bitmap) {
        copied = bitmap.size();
        return copied;
    });
    m_services.Settle();
    EXPECT_EQ(copied, QSize(72, 57));
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// An angle in degrees and the text expected for it, used for all three kinds of text.
struct AngleCase {
    double Degrees;
    QString Text;
};

// The cases aim at the edges of rounding: carries into the next unit, wrap-around, exact halves
// and the sign of values near zero.
TEST(EditorSkyNotesTexts, RightAscensionDeclinationAndField) {
    // An hour is 15 degrees and a minute 0.25. 83.82 gives 5h 35.28m, shown as 35m; 359.99 rounds
    // up to 24h and wraps to 0h 00m; -10 is taken as 350, so 23h 20m. 35.625 gives exactly 22.5
    // minutes and shows 22.
    const std::vector<AngleCase> ra{{83.82, "RA 5h 35m"}, {359.99, "RA 0h 00m"}, {-10, "RA 23h 20m"},
                                    {35.625, "RA 2h 22m"}, {-15, "RA 23h 00m"}};
    for (const AngleCase& c : ra) {
        EXPECT_EQ(EditorSkyNotes::Ra(c.Degrees), c.Text) << c.Degrees;
    }
    // 0.9999 gives 59.994 minutes, which round to 60 and carry into 1° 00′. The sign is kept apart
    // from the degrees, so -0.2 shows −0° 12′, while -0.0 counts as plus.
    const std::vector<AngleCase> dec{{-5.391, "Dec \u22125\u00b0 23\u2032"}, {0.9999, "Dec +1\u00b0 00\u2032"},
                                     {-0.0, "Dec +0\u00b0 00\u2032"}, {10.375, "Dec +10\u00b0 22\u2032"}, {-0.2, "Dec \u22120\u00b0 12\u2032"},
                                     {0, "Dec +0\u00b0 00\u2032"}};
    for (const AngleCase& c : dec) {
        EXPECT_EQ(EditorSkyNotes::Dec(c.Degrees), c.Text) << c.Degrees;
    }
    // Below one degree the text is in minutes, otherwise in degrees. The unit is chosen before
    // rounding: 0.999 is 59.94 minutes and shows as 60′, not as 1.0°.
    const std::vector<AngleCase> fov{{1.25, "1.25\u00b0"}, {2, "2.0\u00b0"}, {0.5, "30\u2032"}, {0.999, "60\u2032"}, {1, "1.0\u00b0"}};
    for (const AngleCase& c : fov) {
        EXPECT_EQ(EditorSkyNotes::Fov(c.Degrees), c.Text) << c.Degrees;
    }
}

// 4000 × 3000 against 2000 × 1500 is a factor of 2 both ways and fits. Against 3000 × 3000 the
// factors are 1.33 and 1, so the solution belongs to another framing.
TEST(EditorSkyNotesTexts, ASolutionFitsOnlyAtTheSameScaleBothWays) {
    PlateSolution solution;
    solution.SensorWidth = 4000;
    solution.SensorHeight = 3000;
    EXPECT_TRUE(EditorSkyNotes::Fits(solution, 2000, 1500));
    EXPECT_FALSE(EditorSkyNotes::Fits(solution, 3000, 3000));
}

PlateSolution M31(int width, int height) {
    return SolvedAtM31(width, height);
}

// Adds nothing to the fixture; it gives the sky note tests a suite name of their own.
class EditorSkyNotesSearch : public EditorFixture {};

// The centre and the field come from the source's own plate solution, so the note can be written
// without looking anything up in a database.
TEST_F(EditorSkyNotesSearch, TheStacksOwnSolutionNamesThePictureWithoutADatabase) {
    EditorSource source = SourceOf(GeneratedPicture(3, 64, 48));
    source.Plate = M31(64, 48);
    const auto editor = Make(std::move(source));
    EditorSkyNotes& notes = *editor->SkyNotes();
    m_services.Settle();
    EXPECT_EQ(notes.AnnotateNote(), "");
    notes.SetAnnotateOn(true);
    m_services.Settle();
    ASSERT_TRUE(notes.HasSkyNotes());
    // The numbers agree with each other: 64 pixels of 60″ are 3840″ or 1.07°, and 48 pixels are
    // 2880″ or 48′.
    EXPECT_EQ(notes.AnnotateNote(),
              "Centre RA 0h 43m, Dec +41\u00b0 16\u2032 \u00b7 1.07\u00b0 \u00d7 48\u2032 \u00b7 60\u2033 per pixel");
    EXPECT_TRUE(editor->Frame()->FrameLookNow().has_value()) << "the notes alone are drawn";
    // Notes add no margins, so the size stays the picture's own.
    EXPECT_EQ(editor->Frame()->FrameSizeText(), "Saved at 64 \u00d7 48");
    // Off and on again: shown at once, searched once.
    notes.SetAnnotateOn(false);
    // No Settle before this check: switching the notes off takes them out of the look at once.
    EXPECT_FALSE(editor->Frame()->FrameLookNow().has_value());
    notes.SetAnnotateOn(true);
    EXPECT_EQ(notes.Searches(), 1);
    // The settings are kept with the frame's.
    notes.SetNotesDensity(0.3);
    m_services.Settle();
    ASSERT_TRUE(m_settings.Frame.has_value());
    EXPECT_EQ(m_settings.Frame->NotesDensity, 0.3);
    // The mark colour was not touched, so its default, ivory, is written along with the changed
    // density.
    EXPECT_EQ(m_settings.Frame->NotesMarkHex, "F3EEE2");
}

// A 64 × 64 solution on a 64 × 48 picture agrees in width but not in height. It is treated as if
// there were none, and the note says that no database is there to help.
TEST_F(EditorSkyNotesSearch, WithoutADatabaseOrAFittingSolutionTheNoteSaysSo) {
    EditorSource source = SourceOf(GeneratedPicture(3, 64, 48));
    source.Plate = M31(64, 64); // another aspect: it does not fit
    const auto editor = Make(std::move(source));
    EditorSkyNotes& notes = *editor->SkyNotes();
    notes.SetAnnotateOn(true);
    m_services.Settle();
    EXPECT_EQ(notes.AnnotateNote().toStdString(), EditorSkyNotes::NoDatabaseNote);
    EXPECT_FALSE(notes.HasSkyNotes());
    EXPECT_FALSE(editor->Frame()->FrameLookNow().has_value());
}

// Density 5 is restored as 1 and text size 0.1 as 0.5; a font that is not installed gives way to
// the default.
TEST_F(EditorSkyNotesSearch, RestoresClampedSettings) {
    SavedFrame saved;
    saved.NotesDensity = 5;
    saved.NotesTextSize = 0.1;
    saved.NotesMarkHex = "86b6e8";
    saved.NotesFont = "Not Installed Here";
    m_settings.Frame = saved;
    const auto editor = Colour();
    const EditorSkyNotes& notes = *editor->SkyNotes();
    EXPECT_EQ(notes.NotesDensity(), 1);
    EXPECT_EQ(notes.NotesTextSize(), 0.5);
    EXPECT_EQ(notes.NotesMarkColour().value("Name").toString(), "Sky blue");
    // The record does not set a text colour, so the default stays while the mark colour is
    // restored by its hex.
    EXPECT_EQ(notes.NotesTextColour().value("Name").toString(), "Ivory");
    EXPECT_EQ(notes.NotesFont(), "DejaVu Sans");
    // Restoring the notes' settings does not switch the notes on.
    EXPECT_FALSE(notes.AnnotateOn());
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// A suite of its own that reuses the scratch folder.
class EditorFrameSaving : public EditorFrameSettings {};

// Every framing style saved as TIFF: the framed size its layout gives, and inside the frame's window the picture's
// own pixels exactly as the bare save has them.
TEST_F(EditorFrameSaving, FramesLeaveThePicturesOwnPixelsUntouched) {
    const auto editor = Colour();
    EditorFrame& frame = *editor->Frame();
    m_services.Settle();
    // Saved while the frame is still off: this file is the reference for every framed one.
    const fs::path bare = m_out / "bare.tif";
    editor->SavePictureAsync(QString::fromStdString(bare.string()));
    m_services.Settle();
    const FitsImage plain = TiffReader::Read(bare);
    ASSERT_EQ(plain.Planes.size(), 3u);
    frame.SetFrameOn(true);
    for (int style = 0; style < 4; ++style) {
        // With and without a title, as a caption can change the margins: four styles make eight
        // files.
        for (const bool titled : {false, true}) {
            frame.SetFrameStyleIndex(style);
            frame.SetFrameTitle(titled ? QStringLiteral("M31") : QString());
            m_services.Settle();
            const fs::path path = m_out / ("framed" + std::to_string(style) + (titled ? "t" : "") + ".tif");
            editor->SavePictureAsync(QString::fromStdString(path.string()));
            m_services.Settle();
            ASSERT_EQ(editor->Status().toStdString(), "Saved " + path.filename().string() + ".");
            // The expected size comes from the layout of the very look the save uses. FrameLookNow
            // has a value here because the frame was switched on before the loops.
            const FrameMargins m = PictureFrame::LayoutOf(*frame.FrameLookNow(), 64, 48).Margins;
            const FitsImage framed = TiffReader::Read(path);
            ASSERT_EQ(framed.Width, 64 + static_cast<int>(m.Left + m.Right)) << style;
            ASSERT_EQ(framed.Height, 48 + static_cast<int>(m.Top + m.Bottom)) << style;
            for (int k = 0; k < 3; ++k) {
                for (int y = 0; y < 48; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        // y counts from the top while the planes hold the bottom row first, hence
                        // the turned rows. The top row, y = 0, is row 47 and starts at 47 × 64 =
                        // 3008. In a framed picture 57 high with a top margin of 4 it is row 57 -
                        // 1 - 4 = 52.
                        const auto inPlain = static_cast<std::size_t>(47 - y) * 64 + x;
                        const auto inFramed = static_cast<std::size_t>(framed.Height - 1 - (static_cast<int>(m.Top) + y)) *
                                                  framed.Width +
                                              static_cast<std::size_t>(m.Left) + x;
                        // Exact equality, since framing must not resample or convert the picture.
                        // ASSERT stops at the first difference instead of printing up to 9216 of
                        // them per file.
                        ASSERT_EQ(framed.Planes[k][inFramed], plain.Planes[k][inPlain])
                            << "style " << style << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// The red mapping belongs to the screen; a picture framed at night must come out as it would by
// day.
TEST_F(EditorFrameSettings, AtNightThePreviewIsRedButSavedPicturesAreNot) {
    const NightVision night{true};
    // Built by hand rather than with Make, so that night vision can be passed in switched on.
    const auto editor = std::make_unique<EditorViewModel>(
        EditorOpening::Prepare(SourceOf(GeneratedPicture(3, 64, 48))),
        EditorServices{m_services.Services(), m_saver, night, NumberCulture::Invariant(), m_tools});
    EditorFrame& frame = *editor->Frame();
    frame.SetFrameStyleIndex(2); // an ivory instant print
    frame.SetFrameOn(true);
    m_services.Settle();
    const QImage& overlay = frame.FrameOverlay();
    ASSERT_FALSE(overlay.isNull());
    // A pixel close to the corner, where the ivory frame lies over no part of the picture. At
    // night red is left and green and blue are zero.
    const QRgb corner = overlay.pixel(1, 1);
    EXPECT_GT(qRed(corner), 150);
    EXPECT_EQ(qGreen(corner), 0);
    EXPECT_EQ(qBlue(corner), 0);
    // The swatches are night-mapped too; the look that saved pictures are framed with is not.
    EXPECT_EQ(frame.FrameColour().value("Swatch").value<QColor>().green(), 0);
    // Still the plain ivory, because this is the look that saving works from.
    EXPECT_EQ(frame.FrameLookNow()->FrameHex, "F3EEE2");
}

} // namespace
} // namespace halvorn::app
