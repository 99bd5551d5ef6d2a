/*
 * Checks what the edit panel offers and what it hands to the editor. The fixture plays the window:
 * it holds the selected file, the shown stack and the stacking state, which the panel reads
 * through callbacks and the shared state. There are two ways in: PrepareEditorAsync answers a
 * callback with a source or none, and OpenTiffInEditorAsync sends its source to RequestEditor.
 * Both finish in Settle and report through the status text. A stack's pixels are not read until
 * the source's ToRead is called.
 */
#include "viewmodels/edit/EditPanel.h"

#include "../ManualServices.h"
#include "edit/TiffWriter.h"
#include "measure/FrameResult.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "support/TempDir.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "workflow/EditorPlanes.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

void WritePlanes(const fs::path& path, int planes, int width, int height, float value,
                 const FitsWriter::Cards& cards = {}) {
    const std::vector<std::vector<float>> data(planes, std::vector<float>(width * height, value));
    // The views point into data, which must live until WritePlanes returns. All planes hold the
    // same value.
    const std::vector<std::span<const float>> views(data.begin(), data.end());
    FitsWriter::WritePlanes(path, views, width, height, &cards);
}

// The hand-off over a window the test plays: viewer mode, the selected file, a stack run, a shown stack (the fake
// the stacking side will fill) and the editor requests it receives.
class EditPanelTest : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so the runner stops while the panel, the state and
    // the strings its work may write to still exist.
    ~EditPanelTest() override { m_runner.Shutdown(); }

    std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }

    // Selects a frame of this file in the list (none: an empty path).
    void SelectFile(const std::string& path) {
        // m_row was built from this same result, so changing the path makes the row stand for
        // another file without a new row.
        m_result->Path = path;
        m_state.SetSelectedRow(path.empty() ? nullptr : &m_row);
    }

    // Runs Edit…'s preparation to its end; the source, or none.
    std::optional<EditorSource> Prepare() {
        std::optional<EditorSource> prepared;
        // Tells a callback that gave no source from one that was never called; both would leave
        // prepared empty. The callback refers to these locals, so it has to run within Settle,
        // before they go.
        bool done = false;
        m_panel.PrepareEditorAsync([&](std::optional<EditorSource> source) {
            prepared = std::move(source);
            done = true;
        });
        m_services.Settle();
        EXPECT_TRUE(done);
        EXPECT_FALSE(m_panel.IsReading());
        return prepared;
    }

    testing::TempDir m_dir;
    testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::shared_ptr<FrameResult> m_result = std::make_shared<FrameResult>();
    FrameRow m_row{m_result, m_look};
    PanelState m_state;
    bool m_diffShown = false;
    std::optional<ShownStackFile> m_stack;
    std::vector<EditorSource> m_requests;
    QString m_status;
    bool m_isError = false;
    // Declared last, as it is given references to the runner and the state and callbacks into the
    // other members. The callbacks return the current values, so a test can change m_stack or
    // m_diffShown without telling the panel.
    EditPanel m_panel{{.Runner = m_runner,
                       .Status =
                           [this](const QString& text, bool isError) {
                               m_status = text;
                               m_isError = isError;
                           },
                       .State = m_state,
                       .StackDiffShown = [this] { return m_diffShown; },
                       .ShownStack = [this] { return m_stack; },
                       .RequestEditor = [this](EditorSource source) { m_requests.push_back(std::move(source)); },
                       .TemporaryDirectory = [this] { return Path("scratch"); }}};
};

TEST_F(EditPanelTest, EditIsOfferedForAStackOnScreenOrAFrameFileInViewerMode) {
    struct Case {
        const char* Name;
        bool ViewerMode;
        const char* Selected;
        bool Stack;
        bool Stacking;
        bool DiffShown;
        bool CanEdit;
    };
    // No file is written for these cases, so the offer rests on the name and the state, not on the
    // content. moon.PNG shows that an extension in capitals is refused as well. A stacking run or
    // a shown difference withdraws the offer that the same stack would get without it.
    const Case cases[] = {
        {"nothing selected", true, "", false, false, false, false},
        {"a FITS frame in viewer mode", true, "m94.fits", false, false, false, true},
        {"a FITS frame outside viewer mode", false, "m94.fits", false, false, false, false},
        {"an ordinary picture in viewer mode", true, "moon.jpg", false, false, false, false},
        {"a PNG in viewer mode", true, "moon.PNG", false, false, false, false},
        {"a stack on screen", false, "m94.fits", true, false, false, true},
        {"a stack on screen while stacking", false, "", true, true, false, false},
        {"a stack difference shown", false, "", true, false, true, false},
        {"a frame in viewer mode while stacking", true, "m94.fits", false, true, false, false},
    };
    for (const Case& c : cases) {
        // Each pass sets all the inputs, because the state carries over from the case before.
        m_state.SetViewerMode(c.ViewerMode);
        SelectFile(c.Selected[0] == '\0' ? std::string() : Path(c.Selected));
        m_stack = c.Stack ? std::optional<ShownStackFile>(ShownStackFile{.Path = Path("stack.fits")}) : std::nullopt;
        m_state.SetStackCardRunning(c.Stacking);
        m_diffShown = c.DiffShown;
        EXPECT_EQ(m_panel.CanEdit(), c.CanEdit) << c.Name;
        EXPECT_EQ(m_panel.ShowMosaicAndOpenWith(), !c.ViewerMode) << c.Name;
    }
}

TEST_F(EditPanelTest, RefreshAnnouncesOnlyChanges) {
    QSignalSpy canEdit(&m_panel, &EditPanel::CanEditChanged);
    QSignalSpy mosaic(&m_panel, &EditPanel::ShowMosaicAndOpenWithChanged);
    m_panel.Refresh();
    EXPECT_EQ(canEdit.count(), 0);
    // Viewer mode hides the mosaic and open-with actions, and a FITS file selected in that mode
    // makes editing possible. That is one change each, and the second Refresh finds nothing new.
    m_state.SetViewerMode(true);
    SelectFile(Path("m94.fits"));
    m_panel.Refresh();
    m_panel.Refresh();
    EXPECT_EQ(canEdit.count(), 1);
    EXPECT_EQ(mosaic.count(), 1);
    EXPECT_TRUE(m_panel.CanEdit());
}

TEST_F(EditPanelTest, WithNothingToEditTheRefusalIsAnError) {
    EXPECT_FALSE(Prepare().has_value());
    EXPECT_EQ(m_status, "Show a stack or a color picture to edit it.");
    EXPECT_TRUE(m_isError);
}

TEST_F(EditPanelTest, TheStackOnScreenOpensBalancedWithItsTextsAndThePlainLook) {
    WritePlanes(Path("stack.fits"), 3, 6, 4, 50.0f, {{"XKGAINR", "2"}});
    m_stack = ShownStackFile{.Path = Path("stack.fits"), .Title = "M 94 · L", .Caption = "12 frames",
                             .FileStem = "M94_L"};
    const std::optional<EditorSource> source = Prepare();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(m_status, "Reading the stack for the editor\u2026");
    EXPECT_FALSE(m_isError);
    EXPECT_EQ(source->Title, "M 94 · L");
    EXPECT_EQ(source->Detail, "12 frames");
    EXPECT_EQ(source->FileStem, "M94_L");
    EXPECT_EQ(source->Inputs, std::vector<std::string>{Path("stack.fits")});
    EXPECT_EQ(source->TemporaryDirectory, Path("scratch"));
    // False here although the stack has three planes; a file with three planes opened through
    // OpenTiffInEditorAsync gets true.
    EXPECT_FALSE(source->FitFullResolution);
    EXPECT_EQ(source->InitialLook, EditPanel::PlainLook());
    // Read while the editor is made (the header gives its shape), and balanced by it once its preview shows.
    EXPECT_EQ(source->Picture, LinearPicture{});
    EXPECT_EQ(source->Unbalanced, nullptr);
    ASSERT_TRUE(source->ToRead.has_value());
    EXPECT_EQ(source->ToRead->Shape, (StackShape{.Width = 6, .Height = 4, .Planes = 3}));
    // Read gives the planes before balancing. Balancing them afterwards must give what
    // BalancedStackPlanes gets straight from the file, or the picture would depend on the way it
    // was opened.
    EXPECT_EQ(EditorPlanes::Balanced(source->ToRead->Read()), EditorPlanes::BalancedStackPlanes(Path("stack.fits")));
    // A stack gone by the time it is read says so as a read on the spot would.
    std::filesystem::remove(Path("stack.fits"));
    try {
        source->ToRead->Read();
        ADD_FAILURE() << "a stack that is gone was read";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("Could not read the stack: ")) << error.what();
    }
}

TEST_F(EditPanelTest, StackRefusalsNameWhatWentWrong) {
    struct Case {
        const char* Name;
        std::string Path;
        const char* Bytes; // written to the file first, when given
        const char* StatusStart;
    };
    // The first case has no path and the second a path without a file, yet both get the same text.
    // The third file exists but holds no valid FITS header, so it gets as far as being read and
    // fails there.
    const Case cases[] = {
        {"no stored entry", "", nullptr, "The stack's file is not there any more."},
        {"a file gone", Path("gone.fits"), nullptr, "The stack's file is not there any more."},
        {"a damaged file", Path("damaged.fits"), "SIMPLE  = nonsense", "Could not read the stack: "},
    };
    for (const Case& c : cases) {
        if (c.Bytes != nullptr) {
            std::ofstream(c.Path) << c.Bytes;
        }
        m_stack = ShownStackFile{.Path = c.Path, .Title = "M 94"};
        EXPECT_FALSE(Prepare().has_value()) << c.Name;
        EXPECT_TRUE(m_status.startsWith(QString::fromUtf8(c.StatusStart))) << c.Name << ": " << m_status.toStdString();
        EXPECT_TRUE(m_isError) << c.Name;
    }
}

TEST_F(EditPanelTest, AFrameFileInViewerModeOpensAsAPicture) {
    WritePlanes(Path("m94.fits"), 1, 5, 3, 20.0f);
    m_state.SetViewerMode(true);
    SelectFile(Path("m94.fits"));
    const std::optional<EditorSource> source = Prepare();
    ASSERT_TRUE(source.has_value());
    EXPECT_EQ(m_status, "Reading m94.fits for the editor\u2026");
    EXPECT_EQ(source->Title, "m94");
    EXPECT_EQ(source->FileStem, "m94");
    EXPECT_EQ(source->Detail, m_dir.Path().string());
    EXPECT_FALSE(source->FitFullResolution) << "one plane";
    EXPECT_FALSE(source->Stars.has_value());
    EXPECT_EQ(source->InitialLook, EditPanel::PlainLook());
}

TEST_F(EditPanelTest, ATiffOpensWithTheStarsFileBesideItAndItsDefaultLook) {
    WritePlanes(Path("m94_starless.fits"), 3, 5, 3, 20.0f);
    WritePlanes(Path("m94_stars.fits"), 3, 5, 3, 2.0f);
    // The method's name says TIFF, but FITS files go the same way. The stars file is found by its
    // name beside the chosen one, m94_stars next to m94_starless, and is not listed among the
    // inputs.
    m_panel.OpenTiffInEditorAsync(QString::fromStdString(Path("m94_starless.fits")));
    EXPECT_TRUE(m_panel.IsReading());
    m_services.Settle();
    ASSERT_EQ(m_requests.size(), 1u);
    const EditorSource& source = m_requests.front();
    ASSERT_TRUE(source.Stars.has_value());
    EXPECT_EQ(source.StarsLabel, "m94_stars.fits");
    // With the stars as a layer of their own, the picture starts with the sky layer's look instead
    // of the plain one.
    EXPECT_EQ(source.InitialLook, LayerLook::Default(LayerKind::Sky));
    EXPECT_TRUE(source.FitFullResolution) << "three planes";
    EXPECT_EQ(source.Inputs, std::vector<std::string>{Path("m94_starless.fits")});
}

// "Open in the editor…" hands any of these files in: each opens at its own size, and a FITS stack's sky solution
// (its WCS cards) comes with it, as the program's own stacks bring theirs.
TEST_F(EditPanelTest, AFitsStackOrATiffChosenForTheEditorOpensWithItsSkySolution) {
    // A solution for the 5 × 3 picture: FITS counts pixels from 1, so the reference pixel (3, 2)
    // is its center. The scale is 0.0003 degrees a pixel, or 0.0003 × 3600 = 1.08 arcseconds, and
    // the minus sign makes right ascension grow towards smaller x.
    const FitsWriter::Cards wcs{{"CTYPE1", "RA---TAN"}, {"CTYPE2", "DEC--TAN"}, {"CRVAL1", "189.0"},
                                {"CRVAL2", "41.1"},       {"CRPIX1", "3.0"},         {"CRPIX2", "2.0"},
                                {"CD1_1", "-0.0003"},     {"CD1_2", "0.0"},          {"CD2_1", "0.0"},
                                {"CD2_2", "0.0003"}};
    WritePlanes(Path("solved.fits"), 1, 5, 3, 20.0f, wcs);
    WritePlanes(Path("unsolved.fits"), 3, 6, 4, 20.0f);
    const std::vector<std::vector<float>> planes(3, std::vector<float>(7 * 2, 0.25f));
    TiffWriter::WriteFloat(Path("linear.tif"), planes, 7, 2);
    struct Case {
        const char* File;
        int Width;
        int Planes;
        bool Solved;
    };
    for (const Case& c : {Case{"solved.fits", 5, 1, true}, Case{"unsolved.fits", 6, 3, false},
                          Case{"linear.tif", 7, 3, false}}) {
        // Requests pile up over the loop; once cleared, the single one below is this case's.
        m_requests.clear();
        m_panel.OpenTiffInEditorAsync(QString::fromStdString(Path(c.File)));
        m_services.Settle();
        ASSERT_EQ(m_requests.size(), 1u) << c.File << ": " << m_status.toStdString();
        const EditorSource& source = m_requests.front();
        // Read while the editor is made, and balanced by it once its preview shows.
        ASSERT_TRUE(source.ToRead.has_value()) << c.File;
        EXPECT_EQ(source.ToRead->Shape.Width, c.Width) << c.File;
        EXPECT_EQ(source.ToRead->Shape.Planes, c.Planes) << c.File;
        // The shape is known before the pixels are read, so the planes that Read gives later must
        // match it.
        EXPECT_EQ(EditorPlanes::ShapeOf(source.ToRead->Read()), source.ToRead->Shape) << c.File;
        EXPECT_EQ(source.Plate.has_value(), c.Solved) << c.File;
        EXPECT_EQ(source.Inputs, std::vector<std::string>{Path(c.File)}) << c.File;
        EXPECT_FALSE(m_isError) << c.File;
    }
}

TEST_F(EditPanelTest, AnUnreadableTiffOpensNothing) {
    {
        // These three characters are the start of a little-endian TIFF header and nothing more.
        // The file is closed before the panel opens it, so the text is on disk by then.
        std::ofstream(Path("broken.tif")) << "II*";
    }
    m_panel.OpenTiffInEditorAsync(QString::fromStdString(Path("broken.tif")));
    m_services.Settle();
    EXPECT_TRUE(m_requests.empty());
    EXPECT_TRUE(m_status.startsWith("Could not read broken.tif: ")) << m_status.toStdString();
    EXPECT_TRUE(m_isError);
}

} // namespace
} // namespace halvorn::app
