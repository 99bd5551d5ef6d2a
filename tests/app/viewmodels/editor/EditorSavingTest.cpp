/*
 * Checks how the editor names and writes its results: the finished picture, the linear layers,
 * copies of the input stacks and the clipboard bitmap. The naming rules are tested as plain
 * functions first, then the editor is driven through its Async calls and judged by its status text
 * and by the files in a temporary folder. A call queues its work and Settle completes it, so what
 * a test does between the two, such as cancelling, meets a save that has not finished. The failure
 * cases also check that no partial file stays behind and that an older file keeps its content.
 */
#include "EditorFixture.h"

#include "pictures/FitsReader.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "viewmodels/editor/LayerFiles.h"
#include "viewmodels/editor/StackCopies.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes at the end of the statement, so the file is complete on return.
// Binary mode keeps its size equal to the length of the text, which later size checks count on.
void Touch(const fs::path& path, const std::string& text = "x") {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(LayerFiles, NamesTheFilesBesideTheChosenOne) {
    struct Case {
        const char* Chosen;
        const char* Picture;
        const char* Stars;
        bool Tiff;
    };
    // An ending that is neither FITS nor TIFF stays in the name and .fits is added, so m31.jpg
    // becomes m31.jpg.fits. For the stars file, a closing _starless is cut in any letter case
    // before _stars is added: x_STARLESS.fts gives x_stars.fts. Without the underscore nothing is
    // cut, so starless.fits gives starless_stars.fits. The ending keeps its own case, as in
    // M31_stars.FIT.
    const Case cases[] = {
        {"/d/m31.jpg", "/d/m31.jpg.fits", "/d/m31.jpg_stars.fits", false},
        {"/d/x_STARLESS.fts", "/d/x_STARLESS.fts", "/d/x_stars.fts", false},
        {"/d/M31_starless.fits", "/d/M31_starless.fits", "/d/M31_stars.fits", false},
        {"/d/M31.FIT", "/d/M31.FIT", "/d/M31_stars.FIT", false},
        {"/d/x.tiff", "/d/x.tiff", "/d/x_stars.tiff", true},
        {"/d/_starless.fits", "/d/_starless.fits", "/d/_stars.fits", false}, // the ending alone is cut too
        {"/d/starless.fits", "/d/starless.fits", "/d/starless_stars.fits", false},
    };
    for (const auto& c : cases) {
        const auto paths = LayerFiles::For(c.Chosen);
        EXPECT_EQ(paths.Picture, fs::path(c.Picture)) << c.Chosen;
        EXPECT_EQ(paths.Stars, fs::path(c.Stars)) << c.Chosen;
        EXPECT_EQ(paths.Tiff, c.Tiff) << c.Chosen;
    }
}

TEST(LayerFiles, ScaledSamplesTimesTheirScaleGiveTheLinearValues) {
    const testing::TempDir folder;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The NaN must neither become the scale nor reach the file: the scale is the largest real
    // sample, 65535, and the NaN is read back as 0.
    const EditLayer bright({{65535.0f, 1234.5678f, nan, 3.0f}}, 2, 2, 1600, false);
    const EditLayer dim({{0.8f, 0.1f, 0.2f, 0.3f}}, 2, 2, 1600, false);
    const EditLayer brighterStars({{2.0f, 4.0f, 0.5f, 0.0f}}, 2, 2, 1600, true);
    // The scale does not drop below 1, so a layer whose largest sample is 0.8 is not stretched.
    // With a stars layer the larger maximum of the two counts, here 4.0, which gives both files
    // one common scale.
    EXPECT_EQ(LayerFiles::ScaleOf(dim, nullptr), 1.0);
    EXPECT_EQ(LayerFiles::ScaleOf(dim, &brighterStars), 4.0);
    EXPECT_EQ(LayerFiles::ScaleText(1234.5678), "1234.5678");
    EXPECT_EQ(LayerFiles::ScaleText(1), "1");

    const double scale = LayerFiles::ScaleOf(bright, nullptr);
    ASSERT_EQ(scale, 65535.0);
    const fs::path path = folder / "bright.fits";
    LayerFiles::Write(path, bright, scale, false);
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
    const FitsImage read = FitsReader::Read(path);
    EXPECT_EQ(read.Header.at("XKSCALE"), "65535");
    EXPECT_EQ(read.Header.at("ROWORDER"), "BOTTOM-UP");
    const std::vector<float> expected{65535.0f, 1234.5678f, 0.0f, 3.0f};
    // Samples are stored divided by the scale, and a reader multiplies by XKSCALE to get them
    // back: 1234.5678 / 65535 is about 0.01884 in the file. The tolerance takes up the rounding of
    // that round trip.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(read.Data[i] * std::stod(read.Header.at("XKSCALE")), expected[i], 1e-3) << i;
    }

    // With a scale of 1 the samples go into the file as they are, and the header still names the
    // scale.
    LayerFiles::Write(folder / "dim.fits", dim, 1.0, false);
    const FitsImage unchanged = FitsReader::Read(folder / "dim.fits");
    EXPECT_EQ(unchanged.Header.at("XKSCALE"), "1");
    EXPECT_FLOAT_EQ(unchanged.Data[0], 0.8f);
}

TEST(StackCopies, CaptionsDistinctFilesAndFreeNames) {
    // A count of one drops the number and takes the singular; 0 and 3 show the number with the
    // plural. The flag chooses between stack and panel.
    EXPECT_EQ(StackCopies::Caption(1, false), "Save the stack it is made from\u2026");
    EXPECT_EQ(StackCopies::Caption(0, false), "Save the 0 stacks it is made from\u2026");
    EXPECT_EQ(StackCopies::Caption(1, true), "Save the panel it is made from\u2026");
    EXPECT_EQ(StackCopies::Caption(3, true), "Save the 3 panels it is made from\u2026");
    // Paths compare exactly here: letter case tells two files apart.
    const auto files = StackCopies::Distinct({"/n/a.fits", "/n/A.fits", "/n/./a.fits", "/n/b.fits"});
    EXPECT_EQ(files, (std::vector<fs::path>{"/n/a.fits", "/n/A.fits", "/n/b.fits"}));

    const testing::TempDir folder;
    Touch(folder / "a.fits");
    Touch(folder / "a_2.fits");
    // Both a.fits and a_2.fits are taken, so the numbering, which starts at 2, moves on to 3. A
    // free name is used unchanged.
    EXPECT_EQ(StackCopies::FreeName(folder.Path(), "a.fits"), folder / "a_3.fits");
    EXPECT_EQ(StackCopies::FreeName(folder.Path(), "b.fits"), folder / "b.fits");
}

class EditorSaving : public EditorFixture {
protected:
    // The kind decides the wording for the inputs: "mosaic" speaks of panels, the default of
    // stacks.
    std::unique_ptr<EditorViewModel> WithInputs(std::vector<std::string> inputs, std::string kind = "picture") {
        EditorSource source = SourceOf(GeneratedPicture(3, 32, 24));
        source.Inputs = std::move(inputs);
        source.Kind = std::move(kind);
        return Make(std::move(source));
    }

    testing::TempDir m_out;
};

TEST_F(EditorSaving, SavesTheFinishedPictureInTheFormatItsNameSays) {
    const auto editor = Colour();
    m_services.Settle();
    editor->SavePictureAsync(QString::fromStdString((m_out / "x.png").string()));
    EXPECT_EQ(editor->Status(), "Saving\u2026");
    m_services.Settle();
    EXPECT_EQ(editor->Status(), "Saved x.png.");
    EXPECT_FALSE(editor->StatusIsError());
    // The first bytes show that the content is PNG and not just the name. The hex escape ends
    // before the P because P is no hex digit.
    EXPECT_EQ(testing::FirstBytes(m_out / "x.png", 4), "\x89PNG");
    EXPECT_FALSE(fs::exists(m_out / "x.png.tif"));
    EXPECT_EQ(editor->HistorySteps().size(), 1u); // saving records no step

    // A name whose extension names no format the program writes is refused with the list, and nothing written.
    editor->SavePictureAsync(QString::fromStdString((m_out / "x.bmp").string()));
    m_services.Settle();
    EXPECT_TRUE(editor->StatusIsError());
    EXPECT_EQ(editor->Status(), "Saving failed: x.bmp names no picture format: save as JPEG (.jpg, .jpeg), JPEG XL "
                                "(.jxl), PNG (.png) or 16-bit TIFF (.tif, .tiff).");
    EXPECT_FALSE(fs::exists(m_out / "x.bmp"));
    EXPECT_FALSE(fs::exists(m_out / "x.bmp.tif"));

    // Over an older file: replaced; the status names only the file.
    Touch(m_out / "y.tif", "older");
    editor->SavePictureAsync(QString::fromStdString((m_out / "y.tif").string()));
    m_services.Settle();
    EXPECT_EQ(editor->Status(), "Saved y.tif.");
    // 32 x 24 pixels with three 16-bit samples are 4608 bytes, a lower bound that the five bytes
    // of the older file cannot reach.
    EXPECT_GT(fs::file_size(m_out / "y.tif"), 32u * 24 * 6);
}

TEST_F(EditorSaving, ACancelledOrFailedSaveLeavesNoFileAndTheOlderOne) {
    const auto editor = Colour();
    m_services.Settle();
    Touch(m_out / "kept.tif", "older");
    editor->SavePictureAsync(QString::fromStdString((m_out / "kept.tif").string()));
    // The cancel comes before Settle, while the save is still under way. The older file has to
    // keep its content, so the new picture may not touch it before the save has succeeded.
    editor->Cancel();
    m_services.Settle();
    EXPECT_EQ(editor->Status(), "Cancelled.");
    EXPECT_FALSE(editor->StatusIsError());
    std::ifstream older(m_out / "kept.tif");
    std::string text;
    older >> text;
    EXPECT_EQ(text, "older");
    EXPECT_FALSE(fs::exists(m_out / "kept.tif.part"));

    const fs::path nowhere = m_out / "missing" / "x.tif";
    editor->SavePictureAsync(QString::fromStdString(nowhere.string()));
    m_services.Settle();
    EXPECT_TRUE(editor->StatusIsError());
    // The failed save's sentence: the picture by its name, why, what to do.
    EXPECT_EQ(editor->Status().toStdString(),
              "Could not save the picture x.tif: its folder is not there. Choose a folder that exists.");
    EXPECT_FALSE(fs::exists(nowhere.string() + ".part"));
}

TEST(EditorSaveState, CleanStemsCannotLeadIntoAnotherFolder) {
    struct Case {
        const char* Stem;
        const char* Clean;
    };
    // Separators, reserved characters and control characters each turn into an underscore, and
    // spaces and dots are trimmed from both ends. So ../../etc/passwd first becomes
    // .._.._etc_passwd and then loses its leading dots. A stem with nothing left becomes
    // "picture", and letters beyond ASCII stay.
    const Case cases[] = {
        {"M 94", "M 94"},
        {"M/94", "M_94"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {" .hidden. ", "hidden"},
        {"line\nbreak\ttab", "line_break_tab"},
        {"", "picture"},
        {"...", "picture"},
        {"Séance · Ha", "Séance · Ha"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditorSaveState::CleanStem(c.Stem), c.Clean) << c.Stem;
    }
}

TEST_F(EditorSaving, SavesTheLayersWithTheirNames) {
    const auto split = WithStars();
    // The suffix follows the layers: _starless when there is a stars layer beside the picture,
    // _linear when the picture stands alone.
    EXPECT_EQ(split->Saving()->LayersFileName(), "stack_starless.fits");
    EXPECT_EQ(Colour()->Saving()->LayersFileName(), "stack_linear.fits");
    // The name proposed is the window's, its stem cleaned as the finished picture's is.
    EditorSource unclean = SourceOf(GeneratedPicture(3, 64, 48));
    // The colon and the slash become underscores and the closing dot and space are trimmed, which
    // leaves "M 94_ L_R" before the suffix.
    unclean.FileStem = "M 94: L/R. ";
    EXPECT_EQ(Make(std::move(unclean))->Saving()->LayersFileName(), "M 94_ L_R_linear.fits");
    split->SaveLayersAsync(QString::fromStdString((m_out / "pic.jpg").string()));
    m_services.Settle();
    EXPECT_EQ(split->Status().toStdString(), "Saved the starless picture as pic.jpg.fits and the stars as "
                                             "pic.jpg_stars.fits, in " +
                                                 m_out.Path().string() + ".");
    EXPECT_TRUE(fs::exists(m_out / "pic.jpg.fits"));
    EXPECT_TRUE(fs::exists(m_out / "pic.jpg_stars.fits"));

    const auto alone = Colour();
    // A single layer under a TIFF name keeps that name, and the status gives its full path. For
    // two files it gives both names and then the folder.
    alone->SaveLayersAsync(QString::fromStdString((m_out / "linear.tif").string()));
    m_services.Settle();
    EXPECT_EQ(alone->Status().toStdString(), "Saved the linear picture as " + (m_out / "linear.tif").string() + ".");
    EXPECT_TRUE(fs::exists(m_out / "linear.tif"));
}

TEST_F(EditorSaving, CopiesTheStacksWithoutReplacingAny) {
    const testing::TempDir stacks;
    Touch(stacks / "a.fits", "stack a");
    Touch(stacks / "b.fits", "stack b");
    // a.fits is given twice and counts once. gone.fits does not exist but still counts, so the
    // caption says 3 while the copying below reports 2.
    const auto editor = WithInputs({(stacks / "a.fits").string(), (stacks / "b.fits").string(),
                                    (stacks / "a.fits").string(), (stacks / "gone.fits").string()});
    EXPECT_EQ(editor->Saving()->StackFiles().size(), 3);
    EXPECT_TRUE(editor->Saving()->HasStackFiles());
    EXPECT_EQ(editor->Saving()->SaveStacksText(), "Save the 3 stacks it is made from\u2026");
    Touch(m_out / "a.fits", "other");
    Touch(m_out / "a_2.fits", "other");
    editor->SaveStacksAsync(QString::fromStdString(m_out.Path().string()));
    m_services.Settle();
    EXPECT_EQ(editor->Status().toStdString(), "Saved 2 stacks in " + m_out.Path().string() + ": a_3.fits, b.fits.");
    // Seven bytes are "stack a" and five are "other": the copy landed under the free name and the
    // file already there was left alone.
    EXPECT_EQ(fs::file_size(m_out / "a_3.fits"), 7u);
    EXPECT_EQ(fs::file_size(m_out / "a.fits"), 5u);
    EXPECT_FALSE(fs::exists(m_out / "a_3.fits.part"));

    // Into the folder that holds them: nothing copied, their names listed.
    editor->SaveStacksAsync(QString::fromStdString(stacks.Path().string()));
    m_services.Settle();
    EXPECT_EQ(editor->Status().toStdString(), "Saved 2 stacks in " + stacks.Path().string() + ": a.fits, b.fits.");
    // A copy of a.fits into its own folder would have taken this name, the first free one.
    EXPECT_FALSE(fs::exists(stacks / "a_2.fits"));

    const auto gone = WithInputs({(stacks / "gone.fits").string()}, "mosaic");
    EXPECT_EQ(gone->Saving()->SaveStacksText(), "Save the panel it is made from\u2026");
    gone->SaveStacksAsync(QString::fromStdString((m_out / "new").string()));
    // The refusal is in the status without a Settle, so it is given before any work is queued, and
    // the target folder is not created.
    EXPECT_EQ(gone->Status(), "The stacks the picture is made from are not there any more.");
    EXPECT_TRUE(gone->StatusIsError());
    EXPECT_FALSE(fs::exists(m_out / "new"));
    EXPECT_FALSE(WithInputs({})->Saving()->HasStackFiles());
    EXPECT_EQ(WithInputs({})->Saving()->SaveStacksText(), "Save the 0 stacks it is made from\u2026");
}

TEST_F(EditorSaving, CopyingNamesWhatTheClipboardTook) {
    const auto editor = Colour();
    m_services.Settle();
    QSize handed;
    // The callback stands for the clipboard and returns the size it took, which the status then
    // names. An empty optional means the clipboard could not be reached, and that is reported
    // without marking the status as an error.
    editor->CopyPictureAsync([&](const QImage& bitmap) {
        handed = bitmap.size();
        return std::optional<QSize>(bitmap.size());
    });
    m_services.Settle();
    EXPECT_EQ(handed, QSize(64, 48));
    EXPECT_EQ(editor->Status(), "Picture copied (64 \u00d7 48) - paste it into a post or a message.");
    editor->CopyPictureAsync([](const QImage&) { return std::optional<QSize>(); });
    m_services.Settle();
    EXPECT_EQ(editor->Status(), "The clipboard is not available.");
    EXPECT_FALSE(editor->StatusIsError());
}

} // namespace
} // namespace halvorn::app
