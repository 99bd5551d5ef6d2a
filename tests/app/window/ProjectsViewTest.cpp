/*
 * Writes small projects to disk under a temporary home folder and checks how each place that lists
 * them shows, opens and stitches them. Keep writes a project and Open starts the window with a
 * lister over the same root, so projects are kept before Open, or after it with a refresh. The
 * kept projects have no picture, so the tests recognise an attempt to open one by the failure
 * message it leaves in a status text. A mosaic project does have one real panel file, which lets
 * the stitcher open with it.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "stores/projects/ProjectStore.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/mosaic/MosaicViewModel.h"
#include "viewmodels/projects/ProjectListings.h"
#include "viewmodels/projects/ProjectsViewModel.h"
#include "window/ProjectsOpener.h"

#include <QGuiApplication>
#include <QQmlProperty>
#include <QStyleHints>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

// The saved projects in the main window: the Projects view of the library, the mosaic projects of the Mosaics view
// and the projects window, over a projects folder of the test's own.
class projects : public WindowFixture {
protected:
    // The base class is built before HOME changes, but the main window does not open until a test
    // calls Open(), so it starts with the temporary home.
    projects() : m_home("HOME", m_homeFolder.Path().string()) {}

    // Keep creates this folder along with the first project, so the test without projects calls
    // Open() before any such folder has been made here.
    fs::path Root() const { return m_homeFolder / "Documents" / "Veldrin"; }
    // A project folder with its description only: listed, but refused when opened (it has no picture).
    void Keep(const std::string& name, bool mosaic, std::chrono::seconds savedAt) const {
        const fs::path folder = Root() / name;
        fs::create_directories(folder / "inputs");
        ProjectData data;
        data.Name = name;
        data.Title = name;
        data.Kind = mosaic ? "mosaic" : "picture";
        // The time is given by the test rather than taken from the clock, which makes the
        // newest-first order predictable.
        data.Saved = std::chrono::system_clock::time_point(savedAt);
        if (mosaic) {
            // One plane of 32 by 24 pixels, 768 equal values, is enough for a readable panel. The
            // span in planes points into this vector, so it has to live until the file is written.
            const std::vector<float> plane(32 * 24, 0.2f);
            const std::vector<std::span<const float>> planes{plane};
            FitsWriter::WritePlanes(folder / "inputs" / "panel.fits", planes, 32, 24);
            // The path is relative to the project's folder and has to match the file written just
            // above.
            data.Inputs = {"inputs/panel.fits"};
        }
        ProjectStore::SaveJson(folder, data);
    }
    // The lister and the displayed folder both come from Root(), which is why the tests can
    // compare ProjectsRootText with the same string.
    void Open() {
        OpenWindow(MainViewModel::Startup{.ListProjects = ProjectListings::Lister(Root()),
                                          .ProjectsFolder = QString::fromStdString(Root().string())});
    }
    // True when at least one item of that name is visible. It is also false when no such item
    // exists, so a negative check covers both a hidden item and one that was not made.
    bool Shown(const char* name) const {
        const QList<QQuickItem*> found = Items(QString::fromLatin1(name));
        return std::any_of(found.begin(), found.end(), [](const QQuickItem* item) { return item->isVisible(); });
    }
    // Clicks halfway across and 4 pixels above the lower edge; on an item 200 wide and 150 high
    // that is the point (100, 146). Returns null if the menu does not open in time. A menu still
    // open from before would satisfy the wait at once, so call CloseMenu() between two right
    // clicks.
    MenuModel* RightClick(QQuickItem* item) const {
        QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier,
                          halvorn::testing::ClickPoint(*item, QPointF(item->width() / 2, item->height() - 4)));
        if (!WaitFor([&] { return QQmlProperty::read(Item(QStringLiteral("MenuPopup")), "opened").toBool(); })) {
            return nullptr;
        }
        return qobject_cast<MenuModel*>(
            QQmlProperty::read(Item(QStringLiteral("MenuPopup")), "menu").value<QObject*>());
    }
    // Closes the menu and waits until it is gone, its overlay with it.
    void CloseMenu() const {
        QObject* popup = Item(QStringLiteral("MenuPopup"));
        ASSERT_TRUE(QMetaObject::invokeMethod(popup, "close"));
        // A Qt Quick popup stays visible while its closing transition runs, although it no longer
        // counts as opened. Waiting on "visible" therefore covers the transition as well.
        ASSERT_TRUE(WaitFor([&] { return !QQmlProperty::read(popup, "visible").toBool(); }));
    }
    // Keeps the texts of real entries and drops headings, notes and other kinds. A position in
    // this list can thus differ from the position in Items() when the menu has a heading.
    static std::vector<QString> Entries(const MenuModel& menu) {
        std::vector<QString> texts;
        for (const MenuItem& item : menu.Items()) {
            if (item.What == MenuItem::Kind::Entry) {
                texts.push_back(item.Text);
            }
        }
        return texts;
    }
    // The projects window's cards, in the order shown.
    static std::vector<QQuickItem*> CardsIn(QQuickWindow& window) {
        std::vector<QQuickItem*> cards;
        // A std::function, because the lambda has to call itself by name. It walks the tree depth
        // first and adds an item before its children.
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (item->objectName() == QLatin1String("ProjectCardItem")) {
                cards.push_back(item);
            }
            for (QQuickItem* child : item->childItems()) {
                collect(child);
            }
        };
        collect(window.contentItem());
        return cards;
    }
    // Waits until the stitcher reports itself closed, so the steps that follow do not start while
    // it is still open.
    void CloseStitcher() {
        Mosaic().Window()->close();
        EXPECT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
    }

    // Declared before m_home, so the path exists when HOME is set to it, and the folder outlasts
    // the variable when both are destroyed in reverse order.
    halvorn::testing::TempDir m_homeFolder;
    halvorn::testing::ScopedVariable m_home;
};

TEST_F(projects, WithoutProjectsTheViewSaysHowToKeepOne) {
    Open();
    Click(Item(QStringLiteral("ViewProjectsToggle")));
    ASSERT_TRUE(WaitFor([&] { return Shown("ProjectsEmptyText"); }));
    EXPECT_TRUE(ViewModel().Projects()->HasNoLibraryProjects());
    EXPECT_FALSE(Shown("LibraryProjectCard"));
    // The folder and its two buttons are shown with an empty list too, as they are what a user
    // needs to put a project there and see it.
    EXPECT_EQ(Item(QStringLiteral("ProjectsRootText"))->property("text").toString(),
              QString::fromStdString(Root().string()));
    EXPECT_TRUE(Shown("ProjectsOpenFolderButton"));
    EXPECT_TRUE(Shown("ProjectsRefreshButton"));
}

TEST_F(projects, TheViewListsTheProjectsAndTheirMenusStitchOnlyAMosaicAgain) {
    // M31 is kept first and also comes first by name, but Veil was saved 500 seconds later.
    // Finding Veil on top therefore shows that the saved time decides the order.
    Keep("M31", false, std::chrono::seconds(1'800'000'000));
    Keep("Veil", true, std::chrono::seconds(1'800'000'500));
    Open();
    Click(Item(QStringLiteral("ViewProjectsToggle")));
    ASSERT_TRUE(WaitFor([&] { return ShownItems("LibraryProjectCard").size() == 2; }));
    EXPECT_FALSE(Shown("ProjectsEmptyText"));
    const QList<QQuickItem*> cards = ShownItems("LibraryProjectCard");
    EXPECT_EQ(cards[0]->property("text").toString(), QStringLiteral("Veil")) << "newest saved first";
    EXPECT_EQ(cards[1]->property("text").toString(), QStringLiteral("M31"));

    // A right click anywhere on a card opens its menu; a picture's project has nothing to stitch.
    MenuModel* menu = RightClick(cards[1]);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entries(*menu), (std::vector<QString>{"Open in the editor", "Show folder"}));
    // Without this, the next RightClick could see the first card's menu still open and return that
    // one.
    CloseMenu();
    menu = RightClick(cards[0]);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(Entries(*menu), (std::vector<QString>{"Open in the editor", "Stitch again", "Show folder"}));
    // Index 1 is "Stitch again", the second of the three entries just checked; the assertion
    // before it guards that position.
    menu->Trigger(1);
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen() && Mosaic().Model()->PanelCount() == 1; }))
        << "the kept panel, not stitched yet";
    CloseStitcher();

    // A click on the picture opens the project; this one has no picture to open.
    Click(FindIn(cards[1], QStringLiteral("LibraryProjectPicture")));
    // Only the start of the message is compared, since the reason for the failure follows it.
    ASSERT_TRUE(WaitFor([&] { return ViewModel().StatusBar()->Status().startsWith("Could not open the project: "); }));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    EXPECT_EQ(Editor().Window(), nullptr);
}

TEST_F(projects, TheMosaicsViewListsTheMosaicProjectsUnderTheirHeading) {
    // One project of each kind is kept, so a single card in this view shows that the picture
    // project was filtered out.
    Keep("M31", false, std::chrono::seconds(1'800'000'000));
    Keep("Veil", true, std::chrono::seconds(1'800'000'500));
    Open();
    Click(Item(QStringLiteral("ViewMosaicsToggle")));
    ASSERT_TRUE(WaitFor([&] { return Shown("MosaicProjectCard"); }));
    EXPECT_TRUE(Shown("MosaicsProjectsHeading"));
    EXPECT_FALSE(Shown("MosaicsEmptyText")) << "a mosaic project is a mosaic";
    // Nothing has been stitched into the library here, so the heading for stitched mosaics has no
    // reason to show.
    EXPECT_FALSE(Shown("MosaicsStitchedHeading"));
    const QList<QQuickItem*> cards = ShownItems("MosaicProjectCard");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->property("text").toString(), QStringLiteral("Veil"));
    Click(cards[0]);
    ASSERT_TRUE(WaitFor([&] { return ViewModel().StatusBar()->Status().startsWith("Could not open the project: "); }));
}

TEST_F(projects, TheStartPagesCardsOpenTheProjectOrItsMenu) {
    Keep("Veil", true, std::chrono::seconds(1'800'000'500));
    Open();
    // The start page is what the window shows first, so no toggle is clicked before its cards are
    // looked for.
    ASSERT_TRUE(WaitFor([&] { return Shown("StartProjectCard"); }));
    EXPECT_FALSE(Shown("StartProjectsHint"));
    QQuickItem* card = ShownItems("StartProjectCard").front();
    EXPECT_EQ(card->property("text").toString(), QStringLiteral("Veil"));

    MenuModel* menu = RightClick(card);
    ASSERT_NE(menu, nullptr);
    // The right click must not count as a click on the card as well: no editor window and no
    // opening message may result from it.
    EXPECT_EQ(Editor().Window(), nullptr);
    EXPECT_FALSE(ViewModel().StatusBar()->Status().startsWith("Opening the project")) << "the menu alone";
    ASSERT_EQ(menu->Items().front().What, MenuItem::Kind::Heading);
    // The heading carries the title in capitals, while the card itself reads "Veil".
    EXPECT_EQ(menu->Items().front().Text, QStringLiteral("VEIL"));
    EXPECT_EQ(Entries(*menu), (std::vector<QString>{"Open in the editor", "Stitch again…", "Show folder",
                                                    "All projects…"}));
    // "All projects…" is the last item. The index is counted from Items(), which includes the
    // heading, so with one heading and four entries it would be 4, not 3.
    menu->Trigger(static_cast<int>(menu->Items().size()) - 1);
    ASSERT_TRUE(WaitFor([&] { return Projects().IsOpen(); }));
    Projects().Window()->close();

    ASSERT_TRUE(WaitFor([&] { return Shown("StartProjectCard"); }));
    // The card is looked up again because the list may have made new items since the first lookup.
    Click(ShownItems("StartProjectCard").front());
    ASSERT_TRUE(WaitFor([&] { return ViewModel().StatusBar()->Status().startsWith("Could not open the project: "); }));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
}

TEST_F(projects, TheRailsProjectLinesOpenTheProjectOrItsMenu) {
    Keep("M31", false, std::chrono::seconds(1'800'000'000));
    Open();
    // The project lines belong to the rail, so frames are scanned before its projects toggle is
    // clicked.
    ScanFrames();
    Click(Item(QStringLiteral("RailProjectsToggle")));
    ASSERT_TRUE(WaitFor([&] { return Shown("RailProjectItem"); }));
    QQuickItem* line = ShownItems("RailProjectItem").front();
    // Collects each status as it changes. The opening message is soon replaced by the failure, so
    // looking at the current status alone could miss it.
    QStringList statuses;
    const QObject watcher; // goes before the list it fills
    QObject::connect(ViewModel().StatusBar(), &StatusBarPanel::StatusChanged, &watcher,
                     [&] { statuses << ViewModel().StatusBar()->Status(); });

    // A click says it opens the project, then why it could not.
    Click(line);
    ASSERT_TRUE(WaitFor([&] { return ViewModel().StatusBar()->Status().startsWith("Could not open the project: "); }));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Opening the project M31…"))) << statuses.join('\n').toStdString();

    // A right click opens the line's menu alone (not so soon after that it makes a double click).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    // Drops the messages of the first click, so that whatever is in the list later was caused by
    // the right click.
    statuses.clear();
    // The rail lists its projects again after an opening: the line is found anew.
    ASSERT_TRUE(WaitFor([&] { return Shown("RailProjectItem"); }));
    MenuModel* menu = RightClick(ShownItems("RailProjectItem").front());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(statuses.isEmpty()) << "the project is not opened too: " << statuses.join('\n').toStdString();
    EXPECT_EQ(menu->Items().front().Text, QStringLiteral("M31"));
    EXPECT_EQ(Entries(*menu), (std::vector<QString>{"Open in the editor", "Show folder", "All projects…"}))
        << "a picture has no panels to stitch";
    CloseMenu();
}

TEST_F(projects, TheProjectsWindowCountsTheProjectsAndStitchesAMosaicAgain) {
    Keep("M31", false, std::chrono::seconds(1'800'000'000));
    Keep("Veil", true, std::chrono::seconds(1'800'000'500));
    Open();
    Controller().OpenProjects();
    // The window is built between frames; a request meanwhile waits for the same one.
    EXPECT_FALSE(Projects().IsOpen());
    EXPECT_TRUE(Projects().IsOpening());
    // This second request arrives while the window is still being built, and it must not lead to
    // another one.
    Controller().OpenProjects();
    ASSERT_TRUE(WaitFor([&] { return Projects().IsOpen() && Projects().Window()->isVisible(); }));
    EXPECT_FALSE(Projects().IsOpening());
    QQuickWindow& window = *Projects().Window();
    // Counts visible top-level windows by title; exactly one means that both requests ended in the
    // same window.
    int shown = 0;
    for (QWindow* top : QGuiApplication::topLevelWindows()) {
        shown += top->title() == QStringLiteral("Veldrin · Projects") && top->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(window.title(), QStringLiteral("Veldrin · Projects"));
    EXPECT_EQ(window.transientParent(), &Window());
    QQuickItem* status = FindIn(window.contentItem(), QStringLiteral("ProjectsStatusText"));
    ASSERT_NE(status, nullptr);
    // The listing arrives after the window does, so the count is waited for before the cards are
    // read.
    ASSERT_TRUE(WaitFor([&] { return status->property("text").toString() == QStringLiteral("2 projects."); }));
    EXPECT_EQ(FindIn(window.contentItem(), QStringLiteral("ProjectsRootText"))->property("text").toString(),
              QString::fromStdString(Root().string()));
    EXPECT_FALSE(FindIn(window.contentItem(), QStringLiteral("ProjectsEmptyText"))->isVisible());

    std::vector<QQuickItem*> cards = CardsIn(window);
    ASSERT_EQ(cards.size(), 2U);
    EXPECT_EQ(cards[0]->property("text").toString(), QStringLiteral("Veil"));
    EXPECT_TRUE(FindIn(cards[0], QStringLiteral("ProjectStitchButton"))->isVisible());
    EXPECT_FALSE(FindIn(cards[1], QStringLiteral("ProjectStitchButton"))->isVisible()) << "not a mosaic";

    // Emits the button's signal directly instead of clicking with the mouse, so the button's
    // position in the window does not matter.
    ASSERT_TRUE(QMetaObject::invokeMethod(FindIn(cards[0], QStringLiteral("ProjectStitchButton")), "clicked"));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().IsOpen() && Mosaic().Model()->PanelCount() == 1; }));
    CloseStitcher();

    // A project saved meanwhile shows after F5.
    Keep("M42", false, std::chrono::seconds(1'800'001'000));
    window.requestActivate();
    // Qt delivers window shortcuts to the active window, so the key is sent once activation is
    // confirmed.
    ASSERT_TRUE(WaitFor([&] { return window.isActive(); }));
    QTest::keyClick(&window, Qt::Key_F5);
    ASSERT_TRUE(WaitFor([&] { return status->property("text").toString() == QStringLiteral("3 projects."); }));

    // The cards are collected anew after the refresh, as the old pointers may belong to replaced
    // items. By saved time the order is now M42, Veil, M31, which makes cards[2] the M31 project.
    cards = CardsIn(window);
    ASSERT_EQ(cards.size(), 3U);
    EXPECT_EQ(cards[0]->property("text").toString(), QStringLiteral("M42"));
    ASSERT_TRUE(QMetaObject::invokeMethod(FindIn(cards[2], QStringLiteral("ProjectOpenButton")), "clicked"));
    // Opened from here, the failure is reported in this window's own status text; the other tests
    // read it from the main window's status bar.
    ASSERT_TRUE(WaitFor([&] { return status->property("text").toString().startsWith("Could not open the project: "); }));
    EXPECT_EQ(Editor().Window(), nullptr);
    window.close();
}

} // namespace
} // namespace halvorn::app::testing
