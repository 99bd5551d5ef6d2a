/*
 * Drives the start page from outside, with clicks, keys, drag events and calls on the dialogs, and
 * checks the outcome both in the QML items and in the view models behind them. Effects that need
 * turns of the event loop are awaited with WaitFor; a check placed directly after an action
 * demands that the effect is there when the action returns. Files a test needs are made under its
 * own temporary folder or come from WindowFrames, and stores and recent lists are filled through
 * the view model before the page is looked at.
 */
#include "WindowFixture.h"
#include "SmallStoredStack.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "support/TempDir.h"
#include "viewmodels/open/OpenPanel.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/stack/RecentStackCards.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

// The start page and the ways into a night: the folder box's buttons, the recent folders, drops, the dialogs and
// the folder picker's keys.
class start : public WindowFixture {
protected:
    // True for exactly one visible item of that name. A false result therefore covers an item that
    // does not exist, one that is hidden, and a name found more than once.
    bool Shown(const QString& name) const {
        const auto found = Items(name);
        return found.size() == 1 && found.first()->isVisible();
    }

    // The window's dialog of that name (a dialog is no item).
    QObject* Dialog(const QString& name) const {
        // A failed expectation does not end the test, so null can still be returned: a caller
        // asserts the pointer before using it.
        QObject* dialog = Window().findChild<QObject*>(name);
        EXPECT_NE(dialog, nullptr) << name.toStdString();
        return dialog;
    }

    // A drag of this data entered, moved over the middle of the window and dropped there; whether the drop was
    // taken (a refused drag is never dropped).
    bool DragAndDrop(QMimeData& data) const {
        // The events go straight to the window with sendEvent, which returns after they are
        // handled, so they can live on the stack and their accepted state can be read at once. The
        // data stays with the caller.
        const QPoint middle(Window().width() / 2, Window().height() / 2);
        QDragEnterEvent enter(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Window(), &enter);
        QDragMoveEvent move(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Window(), &move);
        // The move decides, not the enter: if it is refused, a leave is sent in place of the drop,
        // as happens in a real drag.
        if (!move.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(&Window(), &leave);
            return false;
        }
        // Copy and move are both offered, and the window has to choose copy: after a move the
        // source of a drag may remove its files.
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent drop(middle, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&Window(), &drop);
        return drop.isAccepted();
    }

    static QList<QUrl> Urls(const std::vector<fs::path>& paths) {
        QList<QUrl> urls;
        for (const auto& path : paths) {
            urls << QUrl::fromLocalFile(QString::fromStdString(path.string()));
        }
        return urls;
    }

    // A root of session folders, each with frames (whose content no listing reads).
    fs::path SessionRoot(const std::vector<std::pair<std::string, int>>& sessions) {
        // A name such as "M31/Ha" makes nested folders, and the frames lie in the innermost one.
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before a listing looks at them.
        const fs::path root = m_root.Path() / "sessions";
        for (const auto& [name, frames] : sessions) {
            fs::create_directories(root / name);
            for (int i = 0; i < frames; ++i) {
                std::ofstream(root / name / ("light_" + std::to_string(i) + ".fits")) << "x";
            }
        }
        return root;
    }

    // Gtest builds a new fixture object for each test, so each test has its own TempDir.
    halvorn::testing::TempDir m_root;
};

// The projects side is the one chosen at first, so the stacks side's empty text must be absent
// while the hint and link of the projects are there.
TEST_F(start, AFirstStartShowsTheIntroTheTilesAndTheProjectsSide) {
    EXPECT_TRUE(Shown("StartPage"));
    EXPECT_TRUE(Shown("StartStarField"));
    EXPECT_TRUE(Shown("StartChooseFolderButton"));
    for (const char* tile : {"StartColourTile", "StartMosaicTile", "StartEditTile"}) {
        ASSERT_TRUE(Shown(tile)) << tile;
        EXPECT_TRUE(Item(tile)->isEnabled()) << tile << ": every tile acts";
    }
    EXPECT_TRUE(QQmlProperty::read(Item("StartProjectsToggle"), "checked").toBool());
    EXPECT_FALSE(QQmlProperty::read(Item("StartRecentStacksToggle"), "checked").toBool());
    EXPECT_TRUE(Shown("StartProjectsHint"));
    EXPECT_EQ(QQmlProperty::read(Item("StartGalleryHint"), "text").toString(), "Click a project to open it in the editor");
    EXPECT_FALSE(Shown("StartNoStacksText"));
    EXPECT_TRUE(Shown("AllProjectsLink")) << "the projects window opens from the gallery";
    EXPECT_FALSE(Shown("RecentFoldersBlock"));
    // The floating histogram opens on demand only, and then over the frame viewer, not over the page that covers it.
    EXPECT_FALSE(ViewModel().Preview()->DisplayPanelOpen());
    // The panel is switched on in the view model while the start page is up, and its item must
    // still not show.
    ViewModel().Preview()->SetDisplayPanelOpen(true);
    EXPECT_FALSE(Shown("DisplayPanel"));
}

// The choice has to outlive the window. After the reopening the items are looked up by name again,
// not through pointers taken before it.
TEST_F(start, TheStacksSideIsKeptAfterARestart) {
    Click(Item("StartRecentStacksToggle"));
    EXPECT_TRUE(Shown("StartNoStacksText"));
    EXPECT_FALSE(Shown("StartProjectsHint"));
    EXPECT_EQ(QQmlProperty::read(Item("StartGalleryHint"), "text").toString(),
              "Click a stack to view it enlarged with sky annotations");
    EXPECT_FALSE(Shown("AllProjectsLink")) << "the projects window is offered beside the projects only";
    CloseWindow();
    OpenWindow();
    EXPECT_TRUE(QQmlProperty::read(Item("StartRecentStacksToggle"), "checked").toBool());
    EXPECT_TRUE(Shown("StartNoStacksText"));
}

// A recent stack's card shows its target and, once made on the pool, its thumbnail; a click shows the stack on its
// own in the viewer, and "Back to start" brings the page back.
TEST_F(start, ARecentStackCardOpensItsStackAloneAndBackToStartReturns) {
    StackStore* store = ViewModel().Entries()->Stacks();
    ASSERT_NE(store, nullptr);
    const auto stack = PutSmallM94Stack(*store, m_root.Path(), "Ha");
    // The stack was put straight into the store, so the entries are told to read it again before
    // the page is asked for a card.
    ViewModel().Entries()->RefreshRecentStacks(RecentStackCards::KeptCount(12));
    Click(Item("StartRecentStacksToggle"));
    ASSERT_TRUE(WaitFor([&] { return Items("RecentStackCard").size() == 1; }));
    EXPECT_FALSE(Shown("StartNoStacksText"));
    EXPECT_EQ(QQmlProperty::read(Item("RecentStackCard"), "text").toString(), "M94") << "as the targets list names it";
    EXPECT_TRUE(Shown("RecentStackFilterMark"));
    // This wait has to come before the click: the card is made again when the thumbnail arrives,
    // so a card looked up earlier could be gone by the time it is clicked.
    ASSERT_TRUE(WaitFor([&] { return Shown("RecentStackThumbnail"); })) << "the thumbnail arrives";
    EXPECT_FALSE(Shown("RecentStackLoadingText"));

    Click(Item("RecentStackCard")); // made again when its thumbnail came
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown(); }));
    EXPECT_TRUE(ViewModel().ShownStack()->ShowingStandaloneStack());
    EXPECT_TRUE(WaitFor([&] { return !Shown("StartPage"); })) << "the page gives way to the stack";
    // After a solve when the star database is there.
    EXPECT_TRUE(WaitFor([&] { return ViewModel().StatusBar()->Status().startsWith("M94 · Ha — stack shown"); }))
        << ViewModel().StatusBar()->Status().toStdString();
    // The button is awaited before the click, as a hidden item could not take it. Going back must
    // both show the page and end the standalone view.
    QQuickItem* back = Item("BackFromStackButton");
    ASSERT_TRUE(WaitFor([&] { return back->isVisible(); }));
    EXPECT_EQ(QQmlProperty::read(back, "text").toString(), "Back to start");
    Click(back);
    EXPECT_TRUE(WaitFor([&] { return Shown("StartPage"); }));
    EXPECT_FALSE(ViewModel().ShownStack()->ShowingStandaloneStack());
}

// A recent folder's button carries its path, and a click on it is enough to start the scan. The
// running state and the hidden page are checked without a wait, then the page again after the end,
// so that it does not come back when the scan is done.
TEST_F(start, ARecentFolderIsShownAndAClickScansItAndHidesThePage) {
    const QString folder = QString::fromStdString(WindowFrames::Folder().string());
    ViewModel().Start()->RememberRecent(folder, false, WindowFrames::Count);
    ASSERT_TRUE(Shown("RecentFoldersBlock"));
    QQuickItem* button = Item("RecentFolderButton");
    EXPECT_EQ(QQmlProperty::read(button, "path").toString(), folder);
    Click(button);
    EXPECT_TRUE(ViewModel().Scan()->IsRunning());
    EXPECT_FALSE(Shown("StartPage")) << "the page hides the moment the scan starts";
    WaitForScanEnd();
    EXPECT_FALSE(Shown("StartPage"));
}

TEST_F(start, TheRecentFlyoutForgetsInPlaceAndClosesBeforeItOpens) {
    Click(Item("RecentButton"));
    ASSERT_TRUE(Shown("RecentFlyout"));
    EXPECT_TRUE(Shown("RecentEmptyText"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(WaitFor([&] { return !Shown("RecentFlyout"); })) << "Escape closes the flyout";

    // The order matters below: the folder remembered last is listed first, so row 0 is the one
    // that exists and row 1 is the one named "gone".
    const fs::path gone = m_root.Path() / "gone";
    fs::create_directories(gone);
    const QString folder = QString::fromStdString(WindowFrames::Folder().string());
    ViewModel().Start()->RememberRecent(QString::fromStdString(gone.string()), false, 3);
    ViewModel().Start()->RememberRecent(folder, false, WindowFrames::Count);
    // Removed after it was remembered and before the flyout opens. The entry still has its row, so
    // two rows are expected.
    fs::remove_all(gone);
    Click(Item("RecentButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown("RecentFlyout"); }));
    ASSERT_EQ(Items("RecentFolderRow").size(), 2);
    // Forgets the existing folder at the top, which leaves the missing one as the single row to
    // pick.
    Click(Items("RecentForgetButton").at(0));
    EXPECT_TRUE(Shown("RecentFlyout")) << "forgetting keeps the flyout open";
    ASSERT_EQ(Items("RecentFolderRow").size(), 1);
    QQuickItem* row = Items("RecentFolderRow").at(0);
    EXPECT_EQ(QQmlProperty::read(row, "path").toString().toStdString(), gone.string());
    // Picking a folder that is not there starts no scan; the status bar reports the path as an
    // error, and its text takes the error colour.
    Click(row);
    EXPECT_FALSE(Shown("RecentFlyout")) << "picking an entry closes the flyout";
    EXPECT_FALSE(ViewModel().Scan()->IsRunning());
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    EXPECT_EQ(ViewModel().StatusBar()->Status().toStdString(),
              "Folder not found: " + gone.string() + " - is the drive connected?");
    EXPECT_EQ(QQmlProperty::read(Item("StatusText"), "color").value<QColor>(), QColor(0xF8, 0x51, 0x49));
}

// The files are given as light_105, notes.txt, light_102. The expected list is 105 then 102: the
// text file is left out and the order of the drop is kept, where sorting by name would turn the
// two round.
TEST_F(start, DroppedFilesReachTheOpeningInOrder) {
    const fs::path notes = m_root.Path() / "notes.txt";
    std::ofstream(notes) << "x";
    const fs::path first = WindowFrames::Folder() / "light_105.fits";
    const fs::path second = WindowFrames::Folder() / "light_102.fits";
    // The spy is connected before the drop, as it records just the signals sent after it was made.
    QSignalSpy picked(ViewModel().Open(), &OpenPanel::FilesPicked);
    QMimeData files;
    files.setUrls(Urls({first, notes, second}));
    EXPECT_TRUE(DragAndDrop(files));
    WaitForScanEnd();
    ASSERT_TRUE(WaitFor([&] { return picked.count() > 0; }));
    EXPECT_EQ(picked.last().at(0).toStringList(), (QStringList{QString::fromStdString(first.string()),
                                                               QString::fromStdString(second.string())}));
}

// There are two different outcomes here. A drag without files is refused and leaves the status as
// it was; a drag with files is taken even if none can be opened, and the answer is the hint, shown
// as an error.
TEST_F(start, DroppingOnlyUnsupportedFilesShowsTheHintAndATextDragIsRefused) {
    const fs::path notes = m_root.Path() / "notes.txt";
    std::ofstream(notes) << "x";
    QMimeData text;
    text.setText("M31");
    EXPECT_FALSE(DragAndDrop(text)) << "a drag without files is refused";
    EXPECT_EQ(ViewModel().StatusBar()->Status(), StatusBarPanel::FirstStatus);

    QMimeData files;
    files.setUrls(Urls({notes}));
    EXPECT_TRUE(DragAndDrop(files));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), OpenPanel::DropHint);
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    EXPECT_EQ(QQmlProperty::read(Item("StatusText"), "color").value<QColor>(), QColor(0xF8, 0x51, 0x49));
    EXPECT_FALSE(ViewModel().Scan()->IsRunning());
}

TEST_F(start, CtrlOAndCtrlShiftOOpenTheirDialogs) {
    struct Case {
        const char* Dialog;
        Qt::KeyboardModifiers Keys;
        const char* Title;
    };
    // Both dialogs share the O key and differ in Shift, so the title checked below tells that the
    // right one came up.
    for (const Case& c : {Case{"BrowseDialog", Qt::ControlModifier, "Choose a folder of FITS or XISF frames"},
                          Case{"OpenFileDialog", Qt::ControlModifier | Qt::ShiftModifier,
                               "Open a FITS frame, a TIFF or a picture"}}) {
        QObject* dialog = Dialog(c.Dialog);
        ASSERT_NE(dialog, nullptr);
        Key(Qt::Key_O, c.Keys);
        ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); })) << c.Dialog;
        EXPECT_EQ(dialog->property("title").toString(), c.Title);
        // The path box is ready for typing, with the folder shown in it.
        QQuickItem* pathBox = nullptr;
        // Focus may reach the path box some time after the dialog turns visible, so it is awaited.
        // The box is recognised by its class name, since QQuickTextField belongs to Qt's private
        // classes.
        ASSERT_TRUE(WaitFor([&] {
            pathBox = Window().activeFocusItem();
            return pathBox != nullptr && pathBox->inherits("QQuickTextField") && pathBox->isVisible();
        })) << c.Dialog;
        const QUrl folder = dialog->property("currentFolder").toUrl();
        EXPECT_EQ(QQmlProperty::read(pathBox, "text").toString(), folder.toLocalFile()) << c.Dialog;
        if (std::string(c.Dialog) == "BrowseDialog") {
            // A path typed there and Enter go to that folder.
            const QString typed = QString::fromStdString(m_root.Path().string());
            pathBox->setProperty("text", typed);
            Key(Qt::Key_Return);
            EXPECT_TRUE(WaitFor([&] { return dialog->property("currentFolder").toUrl().toLocalFile() == typed; }))
                << dialog->property("currentFolder").toUrl().toString().toStdString();
        }
        // Closed before the next round, so that the next shortcut goes to the main window and not
        // to a dialog still open.
        QMetaObject::invokeMethod(dialog, "reject");
        EXPECT_TRUE(WaitFor([&] { return !dialog->property("visible").toBool(); })) << c.Dialog;
    }
    EXPECT_EQ(Dialog("OpenFileDialog")->property("nameFilters").toStringList().last(), "All files (*)");
    EXPECT_EQ(ViewModel().StatusBar()->Status(), StatusBarPanel::FirstStatus) << "a cancelled choice changes nothing";
}

// "Open in the editor…" of the Create menu and the start page's tile ask for one FITS, XISF or TIFF file, and the
// file chosen opens in the editor.
TEST_F(start, TheCreateMenuAndTheStartTileOpenAChosenFileInTheEditor) {
    // The three spans look at the same vector, which gives three equal channels of 32 × 24 without
    // copying. The vector has to live until the planes are written.
    const std::vector<float> plane(32 * 24, 0.2f);
    const std::vector<std::span<const float>> planes{plane, plane, plane};
    const fs::path picture = m_root.Path() / "m94_linear.fits";
    FitsWriter::WritePlanes(picture, planes, 32, 24);
    QObject* dialog = Dialog("EditFileDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->property("title").toString(), "Open in the editor");
    EXPECT_EQ(dialog->property("nameFilters").toStringList(),
              (QStringList{"FITS, XISF and TIFF (*.fits *.fit *.fts *.xisf *.tif *.tiff)", "All files (*)"}));
    EXPECT_EQ(dialog->property("fileMode").toInt(), 0) << "one file";
    // The window pointer is tested first because it is null while no editor is open, as the end of
    // each round below shows.
    const auto editorShown = [&] { return Editor().Window() != nullptr && Editor().Window()->isVisible(); };
    // The menu item needs its flyout opened first, while the tile is on the page itself. From the
    // click on, both ways run through the same dialog and the same checks.
    for (const char* way : {"CreateEditItem", "StartEditTile"}) {
        if (std::string_view(way) == "CreateEditItem") {
            Click(Item("CreateButton"));
            ASSERT_TRUE(WaitFor([&] { return Shown("CreateFlyout"); }));
            ASSERT_TRUE(Item(way)->isEnabled());
        }
        Click(Item(way));
        ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); })) << way;
        EXPECT_FALSE(Shown("CreateFlyout")) << way << ": the menu closes before the dialog shows";
        // The choice is handed to the dialog directly in place of clicks in its list. The list of
        // URLs goes in as one QVariant, the argument type under which the method is looked up.
        QMetaObject::invokeMethod(dialog, "acceptPaths",
                                  Q_ARG(QVariant, QVariantList{QUrl::fromLocalFile(QString::fromStdString(picture.string()))}));
        ASSERT_TRUE(WaitFor(editorShown)) << way << ": " << ViewModel().StatusBar()->Status().toStdString();
        EXPECT_EQ(ViewModel().StatusBar()->Status(), "Editing m94_linear.") << way;
        Editor().Window()->close();
        // The editor window must be gone before the next round, or the wait for it there would be
        // met by the window of this one.
        ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; })) << way;
    }
}

TEST_F(start, ThePickerIsDrivenFromTheKeyboard) {
    // Three rows come of this: M31/Ha, M31/OIII and M42. M31 holds no frames itself and gets no
    // row of its own.
    const fs::path root = SessionRoot({{"M31/Ha", 3}, {"M31/OIII", 2}, {"M42", 4}});
    // The root is set and listed first and the picker then cancelled, so that the button opens it
    // on a known root. Without a root it would ask for one with a dialog.
    ViewModel().FolderPicker()->SetRoot(QString::fromStdString(root.string()));
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().FolderPicker()->IsListing(); }));
    ViewModel().FolderPicker()->Cancel();
    Click(Item("AddMultipleButton"));
    ASSERT_TRUE(Shown("FolderPickerCard"));
    ASSERT_TRUE(WaitFor([&] { return Item("FolderPickerList")->hasActiveFocus(); }));
    ASSERT_EQ(ViewModel().FolderPicker()->AllRows().size(), 3u);
    // The rows are in the view model before their items exist, so the items are awaited
    // separately.
    ASSERT_TRUE(WaitFor([&] { return Items("FolderPickerRow").size() == 3; })) << "the card is laid out with its rows";
    EXPECT_EQ(ViewModel().FolderPicker()->CurrentIndex(), 0) << "the first row is selected when none is";

    // Shift and Down extend the selection from row 0 to row 1, and Space ticks both: 3 + 2 frames
    // in 2 folders.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Space);
    EXPECT_EQ(ViewModel().FolderPicker()->SelectionSummary(), "2 folders · 5 frames");
    Key(Qt::Key_Space);
    EXPECT_FALSE(ViewModel().FolderPicker()->HasSelection()) << "Space again unticks the selected rows";
    // Ticks the two rows once more, since Enter closes the picker just when something is ticked.
    // Their paths then stand in the scan's folder box, joined by "; ".
    Key(Qt::Key_Space);
    Key(Qt::Key_Return);
    ASSERT_FALSE(ViewModel().FolderPicker()->IsVisible());
    const std::string path = ViewModel().Scan()->FolderPath().toStdString();
    EXPECT_EQ(path, (root / "M31/Ha").string() + "; " + (root / "M31/OIII").string());
    WaitForScanEnd();
}

TEST_F(start, DownInTheFilterMovesIntoTheListAndEscapeCancels) {
    const fs::path root = SessionRoot({{"M31", 1}, {"M42", 1}});
    ViewModel().FolderPicker()->SetRoot(QString::fromStdString(root.string()));
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().FolderPicker()->IsListing(); }));
    ViewModel().FolderPicker()->Cancel();
    Click(Item("AddMultipleButton"));
    ASSERT_TRUE(WaitFor([&] { return Item("FolderPickerList")->hasActiveFocus(); }));
    Item("FolderPickerFilter")->forceActiveFocus();
    // Typed key by key into the focused filter. The small "m42" has to find the folder "M42", so
    // case does not count, and one row is left.
    for (const char letter : std::string("m42")) {
        QTest::keyClick(&Window(), letter);
    }
    ASSERT_EQ(Items("FolderPickerRow").size(), 1);
    Key(Qt::Key_Down);
    EXPECT_TRUE(Item("FolderPickerList")->hasActiveFocus());
    EXPECT_EQ(QQmlProperty::read(Items("FolderPickerRow").at(0), "text").toString(), "M42");
    Key(Qt::Key_Return);
    EXPECT_TRUE(ViewModel().FolderPicker()->IsVisible()) << "Enter adds nothing while nothing is ticked";
    Key(Qt::Key_Escape);
    EXPECT_FALSE(ViewModel().FolderPicker()->IsVisible());
}

// No root is set in this test, so opening the picker brings up the dialog for one without a
// further click.
TEST_F(start, AMissingRootAsksForOneAtOnce) {
    Click(Item("AddMultipleButton"));
    ASSERT_TRUE(Shown("FolderPickerCard"));
    QObject* dialog = Dialog("PickerRootDialog");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Choose the folder that holds your sessions");
    QMetaObject::invokeMethod(dialog, "reject");
    EXPECT_TRUE(Shown("FolderPickerCard")) << "cancelling leaves the picker open on its empty list";
}

TEST_F(start, TheStoredScansFlyoutAsksBeforeForgettingEverything) {
    // The summary starts out blank and is filled in later, so it is awaited before the button's
    // text is compared.
    ASSERT_TRUE(WaitFor([&] { return !ViewModel().Store()->CacheSummary().isEmpty(); }));
    ASSERT_TRUE(Shown("StoredScansButton"));
    EXPECT_EQ(QQmlProperty::read(Item("StoredScansButton"), "text").toString(), "STORED SCANS empty");
    Click(Item("StoredScansButton"));
    ASSERT_TRUE(WaitFor([&] { return Shown("StoredScansFlyout"); }));
    EXPECT_TRUE(Item("ForgetMissingScansButton")->isEnabled());
    // The flyout slides open: its button is pressed once it has come to rest.
    QQuickItem* forget = Item("ForgetAllScansButton");
    // The start value lies off the scene, so that the first reading is not likely to count as
    // unchanged.
    QPointF last(-1, -1);
    int still = 0;
    ASSERT_TRUE(WaitFor([&] {
        const QPointF now = forget->mapToScene(QPointF(0, 0));
        // Counts readings in a row at the same place and starts over at 0 on a change. Five equal
        // ones, with 20 ms between them, mean about 100 ms at rest.
        still = now == last ? still + 1 : 0;
        last = now;
        // Runs the event loop while waiting, which the sliding needs to go on.
        QTest::qWait(20);
        return still >= 5;
    }));
    Click(forget);
    EXPECT_TRUE(ViewModel().Prompts()->IsConfirmVisible()) << "the confirm card asks first";
    EXPECT_EQ(ViewModel().Prompts()->ConfirmTitle(), "Forget all stored scans?");
    EXPECT_FALSE(Shown("StoredScansFlyout")) << "the flyout does not wait for the answer";
    ViewModel().Prompts()->CancelConfirmCommand()->Run();
    EXPECT_EQ(ViewModel().Store()->CacheSummary(), "empty");
}

TEST_F(start, OpenInAFolderWithoutSubfoldersTakesTheFolderShown) {
    const fs::path night = m_root.Path() / "night";
    fs::create_directories(night);
    QObject* dialog = Dialog("BrowseDialog");
    ASSERT_NE(dialog, nullptr);
    // The dialog opens on the folder, which has no subfolders to select.
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(QString::fromStdString(night.string())));
    Key(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    // Accepts with nothing selected, and the folder shown is then the one taken for the scan.
    QMetaObject::invokeMethod(dialog, "accept");
    EXPECT_EQ(ViewModel().Scan()->FolderPath().toStdString(), night.string());
    WaitForScanEnd();
}

TEST_F(start, AProjectCardShowsItsNameBadgeAndSavedTextAndCutsALongName) {
    // No projects are kept for the start page yet: the card is made here over a made-up project.
    QQmlEngine* engine = qmlEngine(&Window());
    // The window's own engine is used, so that the card is built with the import paths already set
    // up there.
    ASSERT_NE(engine, nullptr);
    QQmlComponent component(engine);
    component.setData("import QtQuick\nimport Veldrin\n"
                      "Item { width: 400; height: 200\n"
                      "  StartProjectCard { modelData: ({ Name: 'Andromeda Galaxy, the whole disc in LRGB', "
                      "    Badge: 'LRGB', SavedText: 'Saved yesterday', Tip: 'M31 from 4 nights' }) } }",
                      QUrl());
    // A component hands the object it creates to the caller, so the pointer owns the item and the
    // card inside it until the test ends.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto* card = FindIn(qobject_cast<QQuickItem*>(root.get()), "StartProjectCard");
    ASSERT_NE(card, nullptr);
    // The root is 400 wide, so the card keeps its own width and does not fill its parent.
    EXPECT_EQ(card->width(), 176);
    QStringList texts;
    bool cut = false;
    // Looks through all descendants. Reading a property that an item lacks gives an invalid value
    // and so an empty string, which the check for text below passes over.
    for (QQuickItem* item : card->findChildren<QQuickItem*>()) {
        const QString text = QQmlProperty::read(item, "text").toString();
        if (item->inherits("QQuickText") && !text.isEmpty()) {
            texts << text;
            // A shortened text still returns its whole string from "text", so the cut has to be
            // read from "truncated". That is why the full name is expected among the texts and the
            // cut is checked apart from it.
            cut = cut || QQmlProperty::read(item, "truncated").toBool();
        }
    }
    EXPECT_TRUE(texts.contains("LRGB"));
    EXPECT_TRUE(texts.contains("Saved yesterday"));
    EXPECT_TRUE(texts.contains("Andromeda Galaxy, the whole disc in LRGB"));
    EXPECT_TRUE(cut) << "a long name is cut at the tile's width";
}

} // namespace
} // namespace halvorn::app::testing
