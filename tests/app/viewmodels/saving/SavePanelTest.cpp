/*
 * Checks saving and copying of stacks and pictures from end to end, with real files in a temporary
 * folder and manually driven services. The fixture wires a save panel to real stack storage and a
 * shown-stack panel, and replaces the status line, clipboard and sky solution output with
 * callbacks that record what they get. A stack test usually stores a stack, shows it, starts a
 * save and then settles the services, since the work is not finished before that. Results are
 * judged by the status text, by the bytes on disk and by whether a temporary ".part" file is left.
 */
#include "viewmodels/saving/SavePanel.h"

#include "../ManualServices.h"
#include "display/StackExport.h"
#include "export/StackImageWriter.h"
#include "pictures/FitsReader.h"
#include "pictures/FitsWriter.h"
#include "services/NightVision.h"
#include "support/TempDir.h"
#include "viewmodels/common/AsyncRunner.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/common/FrameRowLook.h"
#include "viewmodels/common/PanelState.h"
#include "viewmodels/records/SessionGroup.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Binary mode keeps line ends as they are, so two files compare byte for byte. A file that cannot
// be opened reads as an empty string.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SavePanelTest : public ::testing::Test {
protected:
    SavePanelTest() {
        // The frame file is never written; its name alone serves the suggested picture name.
        m_result->Path = (m_dir / "night" / "M94_Light_0001.fits").string();
        m_session.Fill("rig\x1f" "M 94", "M 94", "IRCUT", "2025-03-26", {&m_row});
        m_row.SetSession(&m_session);
        m_state.SetSelectedRow(&m_row);
    }

    // A stored stack of the session's frame set: noise over a gradient, three planes for a colour stack.
    fs::path Store(int set, int planes = 1) {
        const fs::path path = m_dir / ("set" + std::to_string(set) + ".fits");
        std::vector<FloatBuffer> data;
        // The fixed seed gives the same noise in each run. The gradient climbs from 1000 at the
        // left edge to about 1992 at the right, and each further plane lies 50 higher, so the
        // colour planes differ.
        std::mt19937 random(7);
        std::normal_distribution<float> noise(0.0f, 5.0f);
        for (int p = 0; p < planes; ++p) {
            FloatBuffer plane(Width * Height);
            for (std::size_t i = 0; i < plane.size(); ++i) {
                plane[i] = 1000.0f * (1.0f + static_cast<float>(i % Width) / Width) + noise(random) + 50.0f * p;
            }
            data.push_back(std::move(plane));
        }
        // The file is written before its entry is stored, because an entry whose file is absent is
        // not treated as a stored stack.
        FitsWriter::WritePlanes(path, data, Width, Height);
        m_entries.Stacks()->Put({.Key = StackEntries::StackKey(m_session, set),
                                 .Path = path.string(),
                                 .Kept = true,
                                 .Frames = 5,
                                 .Created = floor<seconds>(system_clock::now())});
        return path;
    }

    // The set must have been stored before. An ASSERT in a helper returns from the helper alone,
    // so after a failure here the test itself carries on.
    void Show(int set) {
        m_stored.SelectStackSet(QString::number(set));
        m_services.Settle();
        ASSERT_TRUE(m_shown.StackShown());
    }

    // Runs the waiting work and expects that no save is still under way, so tests read the status
    // and the files after this call.
    void Settle() {
        m_services.Settle();
        EXPECT_FALSE(m_save.IsSaving());
    }

    static constexpr int Width = 120;
    static constexpr int Height = 80;
    // The folder is declared first and so destroyed last, after m_entries, whose database and
    // stacks live in it. The objects below are likewise in order of need, each built from ones
    // above it.
    halvorn::testing::TempDir m_dir;
    halvorn::testing::ManualServices m_services;
    AsyncRunner m_runner{m_services.Services()};
    NightVision m_night{false};
    FrameRowLook m_look{m_night};
    std::shared_ptr<FrameResult> m_result = std::make_shared<FrameResult>();
    FrameRow m_row{m_result, m_look};
    SessionGroup m_session;
    PanelState m_state;
    QString m_status;
    bool m_isError = false;
    // Counts the calls as well as keeping the last text, so a test can tell that nothing was said
    // even if the text did not change.
    int m_statusCount = 0;
    QStringList m_wcsSaved;
    QImage m_copied;
    QImage m_picture;
    StackEntries m_entries{m_runner, m_dir / "scans.db", m_dir / "stacks"};
    ShownStackPanel m_shown{{.Night = m_night,
                             .State = m_state,
                             .ShowSelectedFrame = [] {}}};
    StoredStacks m_stored{{.Runner = m_runner,
                           .Status = [](const QString&, bool) {},
                           .Entries = m_entries,
                           .Shown = m_shown,
                           .Night = m_night,
                           .State = m_state,
                           .SetHasStack = [](bool) {}}};
    // The panel reaches its surroundings through these callbacks. The picture is the shown stack's
    // when there is one and otherwise m_picture, which is null until a test fills it.
    SavePanel m_save{{.Runner = m_runner,
                      .Status =
                          [this](const QString& text, bool isError) {
                              m_status = text;
                              m_isError = isError;
                              ++m_statusCount;
                          },
                      .Entries = m_entries,
                      .Shown = m_shown,
                      .Night = m_night,
                      .State = m_state,
                      .ShownStackPath =
                          [this] {
                              // The path is looked up anew at each call, so it follows the store:
                              // once the entry is gone, the result is an empty path.
                              const auto entry = m_entries.Stacks()->Find(m_shown.ShownStackKey().toStdString());
                              return entry ? entry->Path : std::string();
                          },
                      .FullResolution = [] { return false; },
                      .ShownPicture = [this] { return m_shown.StackShown() ? m_shown.Picture() : m_picture; },
                      .ShownSkyNotes = [] { return std::optional<SkyNotes>(); },
                      .SaveWcs = [this](const QString& path) { m_wcsSaved.append(path); },
                      .CopyImage =
                          [this](const QImage& image) {
                              m_copied = image;
                              return true;
                          }}};
};

// Spaces in the target become underscores, and the frame set's name, here "all", comes in once a
// stack is stored. The picture name changes later than the stack name: it follows the selected
// frame until the stack is actually shown. It has no extension, while the stack name ends in
// .fits. With neither a stack nor a frame, fixed names are used.
TEST_F(SavePanelTest, SuggestedNamesFollowTheShownStackTheSelectedFrameOrNothing) {
    EXPECT_EQ(m_save.SuggestedStackFileName().toStdString(), "M_94_IRCUT_2025-03-26_stack.fits");
    EXPECT_EQ(m_save.SuggestedPictureFileName().toStdString(), "M94_Light_0001");
    Store(StackFrameSets::All);
    // The newest stored stack's frame set names the file even before it is shown.
    EXPECT_EQ(m_save.SuggestedStackFileName().toStdString(), "M_94_IRCUT_2025-03-26_all_stack.fits");
    Show(StackFrameSets::All);
    EXPECT_EQ(m_save.SuggestedPictureFileName().toStdString(), "M_94_IRCUT_2025-03-26_all_stack");
    m_shown.ShowFrame();
    m_state.SetSelectedRow(nullptr);
    EXPECT_EQ(m_save.SuggestedStackFileName().toStdString(), "stack.fits");
    EXPECT_EQ(m_save.SuggestedPictureFileName().toStdString(), "picture");
}

TEST_F(SavePanelTest, DialogsOfferTheirTypesInOrder) {
    EXPECT_EQ(SavePanel::PictureDialogTitle().toStdString(), "Save the picture");
    EXPECT_EQ(SavePanel::StackDialogTitle().toStdString(), "Save the stack");
    // Whole lists are compared, so the order, the wording and the patterns of the types are all
    // fixed here.
    EXPECT_EQ(SavePanel::PictureFileTypes(),
              QStringList({"JPEG picture (*.jpg *.jpeg)", "PNG picture (*.png)",
                           "Sky solution only (.wcs, a FITS header) (*.wcs)"}));
    EXPECT_EQ(SavePanel::StackFileTypes(),
              QStringList({"FITS image (the data) (*.fits *.fit)", "JPEG picture (as shown) (*.jpg *.jpeg)",
                           "JPEG XL picture (as shown, 16-bit) (*.jxl)"}));
}

TEST_F(SavePanelTest, FitsCopyIsByteIdenticalAndTheStackFileItselfIsLeftAlone) {
    const fs::path stack = Store(StackFrameSets::Good);
    Show(StackFrameSets::Good);
    const std::string original = Bytes(stack);
    // The four targets cover a new file, an extension in capitals, an older file to be replaced,
    // and the stack's own file. For the last one the bytes were read beforehand, so a save that
    // emptied its source while copying would be noticed.
    for (const fs::path& target : {m_dir / "out.fits", m_dir / "out.FIT", m_dir / "copy.fits", stack}) {
        if (target.filename() == "copy.fits") {
            std::ofstream(target) << "an older file";
        }
        m_save.SaveStackAsync(QString::fromStdString(target.string()));
        Settle();
        EXPECT_EQ(m_status.toStdString(), "Stack saved as " + target.filename().string() + ".") << target;
        EXPECT_FALSE(m_isError);
        EXPECT_EQ(Bytes(target), original) << target;
        EXPECT_FALSE(fs::exists(target.string() + ".part")) << target;
    }
}

TEST_F(SavePanelTest, JpegOfAStackIsTheExportRenderAtTheChosenStretch) {
    const fs::path stack = Store(StackFrameSets::Good, 3);
    Show(StackFrameSets::Good);
    for (int stretch : {0, 2}) {
        m_save.SetSaveStretch(stretch);
        const fs::path target = m_dir / ("shown" + std::to_string(stretch) + ".JPEG");
        m_save.SaveStackAsync(QString::fromStdString(target.string()));
        // Before the services are settled the save has been announced but has not finished, which
        // lets the test see the interim status.
        EXPECT_EQ(m_status.toStdString(), "Saving " + target.filename().string() + "...");
        EXPECT_TRUE(m_save.IsSaving());
        Settle();
        EXPECT_EQ(m_status.toStdString(), "Stack saved as " + target.filename().string() + ".");
        const fs::path expected = m_dir / ("expected" + std::to_string(stretch) + ".jpg");
        // The expected file is rendered from the stored FITS data with the same stretch and side,
        // not from the picture on screen. Equal bytes therefore show that saving uses the full
        // export path.
        StackImageWriter::WriteJpeg(StackExport::Render(FitsReader::Read(stack), stretch, SavePanel::RenderSide),
                                    expected);
        EXPECT_EQ(Bytes(target), Bytes(expected)) << stretch;
    }
    // The loop left the stretch at 2, and asking for 7 does not move it from there.
    m_save.SetSaveStretch(7);
    EXPECT_EQ(m_save.SaveStretch(), 2);
}

TEST_F(SavePanelTest, AFailedSaveKeepsTheEarlierFileAndSaysWhy) {
    const fs::path stack = Store(StackFrameSets::Good);
    Show(StackFrameSets::Good);
    // The stack is already on show when its file is cut down to one header card, far short of a
    // 2880-byte FITS block. Saving must therefore read the file again and fail, with the older
    // target left whole.
    std::ofstream(stack, std::ios::trunc) << "SIMPLE  =                    T";
    const fs::path target = m_dir / "kept.jpg";
    std::ofstream(target) << "an older picture";
    m_save.SaveStackAsync(QString::fromStdString(target.string()));
    Settle();
    EXPECT_TRUE(m_status.startsWith("Could not save the stack kept.jpg: ")) << m_status.toStdString();
    EXPECT_TRUE(m_isError);
    EXPECT_EQ(Bytes(target), "an older picture");
    EXPECT_FALSE(fs::exists(target.string() + ".part"));

    fs::remove(stack);
    // The message of the first failure is still in m_status, so the count is what shows that the
    // second save stays silent.
    const int statuses = m_statusCount;
    m_save.SaveStackAsync(QString::fromStdString((m_dir / "gone.fits").string()));
    Settle();
    // A stack whose file is gone is no stored stack any more: there is nothing to save and nothing is said.
    EXPECT_EQ(m_statusCount, statuses) << m_status.toStdString();
    EXPECT_FALSE(fs::exists(m_dir / "gone.fits"));
}

// No stack is stored and m_picture is null, so all three requests end without a status, a file or
// a copy.
TEST_F(SavePanelTest, NothingToSaveSaysNothing) {
    m_save.SaveStackAsync(QString::fromStdString((m_dir / "none.fits").string()));
    m_save.SavePictureAsync(QString::fromStdString((m_dir / "none.jpg").string()));
    m_save.CopyPicture();
    Settle();
    EXPECT_EQ(m_statusCount, 0);
    EXPECT_FALSE(fs::exists(m_dir / "none.fits"));
    EXPECT_FALSE(fs::exists(m_dir / "none.jpg"));
    EXPECT_TRUE(m_copied.isNull());
}

TEST_F(SavePanelTest, PictureIsSavedByItsExtensionAndWcsSavesOnlyTheSolution) {
    m_picture = QImage(64, 48, QImage::Format_RGB32);
    m_picture.fill(QColor(40, 90, 160));
    const struct {
        const char* Name;
        const char* Format;
    } cases[] = {{"a.png", "png"}, {"b.PNG", "png"}, {"c.jpg", "jpeg"}, {"d.JPEG", "jpeg"}};
    for (const auto& c : cases) {
        const fs::path target = m_dir / c.Name;
        m_save.SavePictureAsync(QString::fromStdString(target.string()));
        Settle();
        EXPECT_EQ(m_status.toStdString(), std::string("Picture saved as ") + c.Name + " (64 × 48).");
        QImage read;
        // Naming the format makes Qt decode the file as that type, so JPEG data under a .png name
        // would fail to load.
        ASSERT_TRUE(read.load(QString::fromStdString(target.string()), c.Format)) << c.Name;
        EXPECT_EQ(read.size(), QSize(64, 48));
        EXPECT_EQ(m_save.LastPictureSize(), QSize(64, 48));
    }
    // A TIFF name gets a TIFF (no JPEG under a TIFF name); a name of no picture format is refused with the list.
    m_save.SavePictureAsync(QString::fromStdString((m_dir / "e.tif").string()));
    Settle();
    // These four bytes open a little-endian TIFF. The length is given because the last of them is
    // zero, where a plain C string would end.
    EXPECT_EQ(Bytes(m_dir / "e.tif").substr(0, 4), std::string("II*\0", 4));
    m_save.SavePictureAsync(QString::fromStdString((m_dir / "e.bmp").string()));
    Settle();
    EXPECT_TRUE(m_isError);
    EXPECT_EQ(m_status.toStdString(), "Could not save the picture: e.bmp names no picture format: save as JPEG (.jpg, "
                                      ".jpeg), JPEG XL (.jxl), PNG (.png) or 16-bit TIFF (.tif, .tiff).");
    EXPECT_FALSE(fs::exists(m_dir / "e.bmp"));
    // Both spellings go to the SaveWcs callback, which here just records the path. No file may
    // appear, as one would mean that the panel had written a picture under that name.
    for (const char* name : {"f.wcs", "g.WCS"}) {
        m_save.SavePictureAsync(QString::fromStdString((m_dir / name).string()));
        Settle();
        EXPECT_FALSE(fs::exists(m_dir / name)) << name;
    }
    EXPECT_EQ(m_wcsSaved.size(), 2);

    m_save.CopyPicture();
    Settle();
    EXPECT_EQ(m_copied.size(), QSize(64, 48));
    EXPECT_EQ(m_status.toStdString(), "Picture copied (64 × 48).");
}

TEST_F(SavePanelTest, PictureThatCannotBeWrittenSaysWhy) {
    // The picture must not be null, or the save would end silently before it came to the folder.
    // The missing folders are not created; the user is asked for another one instead.
    m_picture = QImage(8, 8, QImage::Format_RGB32);
    m_picture.fill(Qt::gray);
    m_save.SavePictureAsync(QString::fromStdString((m_dir / "missing" / "folder" / "x.jpg").string()));
    Settle();
    EXPECT_EQ(m_status.toStdString(),
              "Could not save the picture x.jpg: its folder is not there. Choose a folder that exists.");
    EXPECT_TRUE(m_isError);
}

} // namespace
} // namespace halvorn::app
