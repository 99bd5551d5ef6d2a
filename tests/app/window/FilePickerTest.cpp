#include "window/FilePicker.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

QUrl UrlOf(const fs::path& path) {
    return QUrl::fromLocalFile(Q(path));
}

void Touch(const fs::path& path) {
    std::ofstream(path) << "x";
}

QStringList Names(const FilePicker& picker) {
    QStringList names;
    for (int row = 0; row < picker.rowCount(); ++row) {
        names.push_back(picker.data(picker.index(row), FilePicker::NameRole).toString());
    }
    return names;
}

int Mode(FilePicker::Mode mode) {
    return static_cast<int>(mode);
}

// Whether the folder shown has been read (its listing comes from a worker).
bool Listed(const FilePicker& picker) {
    return QTest::qWaitFor([&] { return !picker.Listing(); }, 30'000);
}

// A night's folder: two subfolders, three frames, a JPEG and a hidden file.
class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_night / "flats");
        fs::create_directories(m_night / "Darks");
        for (const char* name : {"light_2.fits", "light_1.fits", "Light_3.FIT", "preview.jpg", ".hidden.fits"}) {
            Touch(m_night / name);
        }
        m_picker.SetNameFilters({QStringLiteral("FITS frames (*.fits *.fit)"), QStringLiteral("All files (*)")});
    }

    halvorn::testing::TempDir m_root;
    fs::path m_night = m_root / "night";
    FilePicker m_picker;
};

TEST(FilePickerText, ResolvesWhatIsTypedAsTheUserMeansIt) {
    const QString folder = QStringLiteral("/data/stacks");
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("m94.png"), folder), QStringLiteral("/data/stacks/m94.png"));
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("/home/u/m94.png"), folder), QStringLiteral("/home/u/m94.png"))
        << "a full path is not joined to the folder";
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("  /home/u//pics/ "), folder), QStringLiteral("/home/u/pics"));
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("file:///home/u/m%2094.png"), folder),
              QStringLiteral("/home/u/m 94.png"));
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("~/m94.png"), folder), QDir::homePath() + "/m94.png");
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("../m94.jpg"), folder), QStringLiteral("/data/m94.jpg"));
    EXPECT_EQ(FilePicker::Resolve(QStringLiteral("   "), folder), QString());
    EXPECT_EQ(FilePicker::PatternsOf(QStringLiteral("FITS image (*.fits *.fit *.fts)")),
              (QStringList{"*.fits", "*.fit", "*.fts"}));
    EXPECT_TRUE(FilePicker::PatternsOf(QStringLiteral("All (*.*)")).isEmpty()) << "every file";
    EXPECT_TRUE(FilePicker::PatternsOf(QStringLiteral("All files (*)")).isEmpty());
}

TEST(FilePickerText, HandsOnlyFoldersThatExist) {
    const halvorn::testing::TempDir root;
    const QString frames = Q(root.Path());
    const QString fallback = QStringLiteral("/fallback");
    EXPECT_EQ(FilePicker::ExistingFolder(frames, fallback), frames);
    EXPECT_EQ(FilePicker::ExistingFolder(frames + "/", fallback), frames);
    EXPECT_EQ(FilePicker::ExistingFolder(frames + "//home/u/pics", fallback), frames)
        << "a folder that is not there gives its nearest existing parent";
    EXPECT_EQ(FilePicker::ExistingFolder(QString(), fallback), fallback);
    EXPECT_EQ(FilePicker::ExistingFolder(QStringLiteral("relative/folder"), fallback), fallback);
}

// Folders first, then the files of the chosen type, without hidden ones; a folder dialog lists folders only.
TEST_F(FilePickerTest, ListsFoldersFirstAndTheFilesOfTheChosenType) {
    m_picker.Open(Q(m_night));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(Names(m_picker), (QStringList{"Darks", "flats", "light_1.fits", "light_2.fits", "Light_3.FIT"}));
    m_picker.SetFilterIndex(1);
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(Names(m_picker),
              (QStringList{"Darks", "flats", "light_1.fits", "light_2.fits", "Light_3.FIT", "preview.jpg"}));
    m_picker.SetMode(Mode(FilePicker::Mode::Folder));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(Names(m_picker), (QStringList{"Darks", "flats"}));
    EXPECT_EQ(m_picker.Crumbs().back().toMap().value("name").toString(), QStringLiteral("night"));
    EXPECT_EQ(m_picker.Crumbs().front().toMap().value("path").toString(), QStringLiteral("/"));
}

// The folder is read on a worker: while a slow folder is read the picker answers at once (its rows gone, the
// listing said), and a folder entered meanwhile is the one shown once both are read, the slow one's rows dropped.
TEST_F(FilePickerTest, AFolderIsReadOffTheUiThreadAndAListingOvertakenIsDropped) {
    Touch(m_night / "flats" / "flat_1.fits");
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading{false};
    FilePicker picker(
        [&reading, released](const QString& folder, QDir::Filters kinds) {
            if (folder.endsWith(QStringLiteral("flats"))) {
                reading = true;
                released.wait_for(std::chrono::seconds(60));
            }
            return QDir(folder).entryInfoList(kinds | QDir::NoDotAndDotDot,
                                              QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
        },
        nullptr);
    picker.SetNameFilters({QStringLiteral("FITS frames (*.fits *.fit)")});
    picker.Open(Q(m_night / "flats"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 30'000));
    EXPECT_TRUE(picker.Listing());
    EXPECT_EQ(picker.rowCount(), 0);
    EXPECT_TRUE(picker.GoTo(Q(m_night))) << "answered while the other folder is read";
    EXPECT_EQ(picker.Folder(), Q(m_night));
    release.set_value();
    ASSERT_TRUE(Listed(picker));
    EXPECT_EQ(Names(picker), (QStringList{"Darks", "flats", "light_1.fits", "light_2.fits", "Light_3.FIT"}));
}

// A folder that is not there is never shown: the dialog opens in its nearest existing parent, the home folder
// without one (never the working folder), and a typed one is refused with the reason.
TEST_F(FilePickerTest, NeverShowsAFolderThatIsNotThere) {
    m_picker.Open(Q(m_night / "gone" / "deeper"));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night));
    m_picker.Open(QStringLiteral("relative"));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), QDir::homePath());
    FilePicker fresh;
    fresh.Prepare();
    ASSERT_TRUE(Listed(fresh));
    EXPECT_EQ(fresh.Folder(), QDir::homePath()) << "a dialog opened without a folder";
    EXPECT_FALSE(m_picker.GoTo(Q(m_night / "gone")));
    EXPECT_EQ(m_picker.Folder(), QDir::homePath());
    EXPECT_FALSE(m_picker.TypePath(Q(m_night / "gone" / "x.fits")));
    EXPECT_EQ(m_picker.Problem(), "There is no folder " + Q(m_night / "gone") + ".");
    EXPECT_EQ(m_picker.Folder(), QDir::homePath());
    // A folder removed while the dialog was away: the next opening shows its parent.
    m_picker.Open(Q(m_night / "flats"));
    ASSERT_TRUE(Listed(m_picker));
    fs::remove(m_night / "flats");
    m_picker.Prepare();
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night));
}

// ↑/↓ select (from no selection ↓ takes the first row and ↑ the last), Return opens: a folder is entered, a file
// chosen. Up goes to the parent with the folder come from as the current row.
TEST_F(FilePickerTest, TheArrowKeysSelectAndReturnOpens) {
    m_picker.Open(Q(m_night));
    ASSERT_TRUE(Listed(m_picker));
    m_picker.Move(-1, false);
    EXPECT_EQ(m_picker.CurrentRow(), 4);
    EXPECT_EQ(m_picker.SelectedUrl(), UrlOf(m_night / "Light_3.FIT"));
    m_picker.Move(-1, false);
    m_picker.Move(-1, false);
    EXPECT_EQ(m_picker.SelectedUrls(), (QList<QUrl>{UrlOf(m_night / "light_1.fits")}));
    EXPECT_TRUE(m_picker.CanAccept());
    m_picker.Move(-10, false);
    EXPECT_EQ(m_picker.CurrentRow(), 0);
    EXPECT_FALSE(m_picker.Activate(m_picker.CurrentRow())) << "a folder is entered";
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night / "Darks"));
    m_picker.Up();
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night));
    EXPECT_EQ(m_picker.CurrentRow(), 0);
    m_picker.Move(1, false);
    m_picker.Move(1, false);
    EXPECT_TRUE(m_picker.Activate(m_picker.CurrentRow())) << "a file is chosen";
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_night / "light_1.fits")}));
    // The next dialog opened near its last choice starts there.
    m_picker.OpenNear(QDir::homePath());
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night));
}

// Several files: Ctrl-click adds or takes one, Shift-click and Shift+↓ take a range, Ctrl+A every file (no
// folder); the chosen files come in the list's order. One file only: every click selects one.
TEST_F(FilePickerTest, SelectsSeveralFilesWhereSeveralAreTaken) {
    m_picker.SetMode(Mode(FilePicker::Mode::OpenFiles));
    ASSERT_TRUE(Listed(m_picker));
    m_picker.Open(Q(m_night));
    ASSERT_TRUE(Listed(m_picker));
    m_picker.Click(4, Qt::NoModifier);
    m_picker.Click(2, Qt::ControlModifier);
    EXPECT_EQ(m_picker.SelectedUrls(), (QList<QUrl>{UrlOf(m_night / "light_1.fits"), UrlOf(m_night / "Light_3.FIT")}));
    m_picker.Click(4, Qt::ControlModifier);
    EXPECT_EQ(m_picker.SelectedCount(), 1);
    m_picker.Click(2, Qt::NoModifier);
    m_picker.Click(3, Qt::ShiftModifier);
    EXPECT_EQ(m_picker.SelectedUrls(), (QList<QUrl>{UrlOf(m_night / "light_1.fits"), UrlOf(m_night / "light_2.fits")}));
    m_picker.Move(1, true);
    EXPECT_EQ(m_picker.SelectedCount(), 3) << "the range from the row clicked first";
    m_picker.Click(0, Qt::NoModifier);
    m_picker.SelectAll();
    EXPECT_EQ(m_picker.SelectedUrls().size(), 3) << "every file, no folder";
    EXPECT_TRUE(m_picker.Proceed());
    EXPECT_EQ(m_picker.Chosen().size(), 3);

    m_picker.SetMode(Mode(FilePicker::Mode::OpenFile));
    ASSERT_TRUE(Listed(m_picker));
    m_picker.Click(2, Qt::NoModifier);
    m_picker.Click(3, Qt::ControlModifier);
    m_picker.Move(1, true);
    m_picker.SelectAll();
    EXPECT_EQ(m_picker.SelectedUrls(), (QList<QUrl>{UrlOf(m_night / "Light_3.FIT")}));
}

// Open on a lone folder selected enters it; a path typed in the path box is gone to, or its file chosen.
TEST_F(FilePickerTest, OpenEntersASelectedFolderAndATypedPathIsTaken) {
    m_picker.Open(Q(m_night));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_FALSE(m_picker.CanAccept()) << "nothing selected";
    m_picker.Click(1, Qt::NoModifier);
    EXPECT_FALSE(m_picker.Proceed());
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night / "flats"));
    EXPECT_FALSE(m_picker.TypePath(QStringLiteral("file://") + Q(m_night)));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night)) << "a file URL typed is the folder it names";
    EXPECT_TRUE(m_picker.TypePath(Q(m_night / "light_2.fits")));
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_night / "light_2.fits")}));
    EXPECT_FALSE(m_picker.TypePath(Q(m_night / "preview.jpg")));
    EXPECT_EQ(m_picker.Problem(), QStringLiteral("The file preview.jpg is not of this type."));
}

// The folder dialog chooses the folder selected in it, else the one it shows (a folder without subfolders is
// chosen from inside it); a folder typed is gone to.
TEST_F(FilePickerTest, TheFolderDialogChoosesTheSelectedFolderOrTheOneShown) {
    m_picker.SetMode(Mode(FilePicker::Mode::Folder));
    ASSERT_TRUE(Listed(m_picker));
    m_picker.Open(Q(m_night / "flats"));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_TRUE(m_picker.CanAccept()) << "a folder without subfolders";
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_night / "flats")}));
    m_picker.Up();
    ASSERT_TRUE(Listed(m_picker));
    m_picker.Click(0, Qt::NoModifier);
    EXPECT_TRUE(m_picker.Proceed());
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_night / "Darks")}));
    EXPECT_FALSE(m_picker.TypePath(Q(m_night / "light_1.fits")));
    EXPECT_EQ(m_picker.Problem(), "There is no folder " + Q(m_night / "light_1.fits") + ".");
    m_picker.OpenNear(QDir::homePath());
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night / "Darks")) << "where it chose last";
}

// The save dialog saves what its name box holds: a bare name in the folder shown with the default suffix, a full
// path as it is, a folder typed is entered with the name box emptied; a file clicked names the file.
TEST_F(FilePickerTest, TheSaveDialogSavesTheNameBoxsFile) {
    m_picker.SetMode(Mode(FilePicker::Mode::SaveFile));
    ASSERT_TRUE(Listed(m_picker));
    m_picker.SetDefaultSuffix(QStringLiteral("fits"));
    m_picker.Open(Q(m_night), QStringLiteral("M94_stack.fits"));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.SelectedUrl(), UrlOf(m_night / "M94_stack.fits"));
    m_picker.SetName(QStringLiteral("m94"));
    EXPECT_TRUE(m_picker.Proceed());
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_night / "m94.fits")}));
    m_picker.GoTo(Q(m_night / "flats"));
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Name(), QStringLiteral("m94")) << "the name is kept across folders";
    m_picker.SetName(Q(m_root / "elsewhere.tif"));
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_root / "elsewhere.tif")})) << "a full path is the path";
    m_picker.SetName(Q(m_root / "gone" / "x.tif"));
    EXPECT_FALSE(m_picker.CanAccept());
    EXPECT_EQ(m_picker.Problem(), "There is no folder " + Q(m_root / "gone") + ".");
    EXPECT_TRUE(m_picker.Chosen().isEmpty());
    m_picker.SetName(QString());
    EXPECT_EQ(m_picker.Problem(), QStringLiteral("Type a name for the file."));
    m_picker.SetName(Q(m_night));
    EXPECT_FALSE(m_picker.Proceed());
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Folder(), Q(m_night));
    EXPECT_EQ(m_picker.Name(), QString());
    m_picker.Click(3, Qt::NoModifier);
    EXPECT_EQ(m_picker.Name(), QStringLiteral("light_2.fits"));
    m_picker.Click(0, Qt::NoModifier);
    EXPECT_EQ(m_picker.Name(), QStringLiteral("light_2.fits")) << "a folder clicked names nothing";
    EXPECT_FALSE(m_picker.TypePath(Q(m_root / "typed.fits"))) << "named, not saved yet";
    ASSERT_TRUE(Listed(m_picker));
    EXPECT_EQ(m_picker.Name(), QStringLiteral("typed.fits"));
    EXPECT_EQ(m_picker.Folder(), Q(m_root.Path()));
    EXPECT_EQ(m_picker.Chosen(), (QList<QUrl>{UrlOf(m_root / "typed.fits")}));
}

} // namespace
} // namespace halvorn::app
