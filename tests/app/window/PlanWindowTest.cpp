/*
 * Opens plan windows from the rail's right-click menu and closes them again, using synthetic mouse
 * and key events. The fixture writes its light frames before it opens the main window; the first
 * test scans them, picks the plan entry from the menu and then follows the windows through the
 * list that Plans() returns, because they appear after the request. The second test scans the
 * shared frames instead and asks the controller for the menu directly, where a note stands in
 * place of the plan entry.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "support/SmallLight.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/report/planner/TargetPlan.h"

#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

// A night of M 94 from a site near New York, through L and Ha, in a folder of its own; the rail's right click
// on its line offers the plan, which opens a window of its own.
class PlanWindowTest : public WindowFixture {
protected:
    // m_folders belongs to the base class, so it is already built when m_night takes its path from
    // it.
    PlanWindowTest() : m_night(m_folders.Root() / "m94") {
        fs::create_directories(m_night);
        for (int i = 1; i <= 4; ++i) {
            FitsHeader cards = MakeCaseInsensitiveHeader();
            cards["OBJECT"] = "M 94";
            // Frames 1 and 2 are taken through L, 3 and 4 through Ha.
            cards["FILTER"] = i <= 2 ? "L" : "Ha";
            cards["EXPTIME"] = "60";
            // The digit is pasted after "02:0", so frame 3 reads 02:03:00; the pattern gives a
            // valid time only while i has one digit.
            cards["DATE-OBS"] = "2025-03-27T02:0" + std::to_string(i) + ":00";
            cards["SITELAT"] = "40.7";
            cards["SITELONG"] = "-74.0";
            cards["RA"] = "188.86";
            cards["DEC"] = "41.12";
            halvorn::testing::WriteSmallLight(m_night / ("light_" + std::to_string(i) + ".fits"), static_cast<std::uint64_t>(i), {},
                            cards);
        }
        OpenWindow();
    }

    // The rail line of the folder, right-clicked: the menu pop-up's entries.
    QList<QQuickItem*> RightClickLine() {
        // The tree makes its lines when it is next laid out.
        EXPECT_TRUE(WaitFor([&] { return !Items(QStringLiteral("RailNodeItem")).isEmpty(); }));
        // Takes the first visible line that stands for exactly one target. Lines covering several
        // targets or none are passed over, and hidden ones too, since the click needs a place on
        // screen.
        QQuickItem* line = nullptr;
        for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
            const auto* node = qobject_cast<RailNode*>(item->property("node").value<QObject*>());
            if (node != nullptr && RailMenu::TargetsOf(*node).size() == 1 && item->isVisible()) {
                line = item;
                break;
            }
        }
        EXPECT_NE(line, nullptr);
        // EXPECT_NE does not leave the function, so the null case returns an empty list; PlanEntry
        // then finds nothing and the test's own assertion stops it.
        if (line == nullptr) {
            return {};
        }
        QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*line));
        EXPECT_TRUE(WaitFor([&] { return Item(QStringLiteral("MenuPopup"))->property("opened").toBool(); }));
        return Items(QStringLiteral("MenuEntry"));
    }
    // Finds the entry by its text, so its place in the menu may change; null when the menu does
    // not offer the plan.
    QQuickItem* PlanEntry(const QList<QQuickItem*>& entries) const {
        for (QQuickItem* entry : entries) {
            if (entry->property("text").toString() == QString::fromUtf8(RailMenu::PlanText)) {
                return entry;
            }
        }
        return nullptr;
    }
    static QString Text(QQuickWindow* window, const char* name) {
        QQuickItem* item = FindIn(window->contentItem(), QString::fromLatin1(name));
        return item == nullptr ? QStringLiteral("<none>") : item->property("text").toString();
    }

    fs::path m_night;
};

TEST_F(PlanWindowTest, RailMenuOpensAPlanWindowPerRequestAndEscOrCloseShutsIt) {
    ScanByEnter(QString::fromStdString(m_night.string()));
    WaitForScanEnd();
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), 4);

    // The window is built between frames: the request has returned before it shows.
    std::vector<std::size_t> shownOnRequest;
    // Declared after shownOnRequest, so it is destroyed first and takes the connection with it
    // before the vector goes.
    const QObject watcher;
    QObject::connect(&Controller(), &MainViewController::PlanRequested, &watcher,
                     [&] { shownOnRequest.push_back(Plans().Windows().size()); });
    QQuickItem* entry = PlanEntry(RightClickLine());
    ASSERT_NE(entry, nullptr);
    Click(entry);
    ASSERT_TRUE(WaitFor([&] { return Plans().Windows().size() == 1; }));
    // One element with the value 0 states two things: a single request was made, and no window was
    // listed at that moment.
    EXPECT_EQ(shownOnRequest, std::vector<std::size_t>{0});
    QQuickWindow* window = Plans().Windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The name comes from the scanned row because the application may spell the target differently
    // from the OBJECT card.
    const QString target = ViewModel().Frames()->LightRows().front()->TargetName();
    EXPECT_EQ(window->title(), TargetPlan::TitleOf(target));
    EXPECT_EQ(Text(window, "PlanTitle"), TargetPlan::TitleOf(target));
    EXPECT_EQ(window->transientParent(), &Window());
    EXPECT_EQ(window->minimumSize(), window->maximumSize()); // not resizable
    EXPECT_EQ(window->width(), 620);
    EXPECT_EQ(Text(window, "PlanLineLabel"), QStringLiteral("Broadband (L)"));
    EXPECT_FALSE(Text(window, "PlanLineNext").isEmpty());
    EXPECT_FALSE(Text(window, "PlanSeasonText").isEmpty());
    EXPECT_TRUE(Text(window, "PlanBasisText").startsWith(QStringLiteral("Above ")));
    QQuickItem* chart = FindIn(window->contentItem(), QStringLiteral("SeasonChart"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->height(), 96);
    EXPECT_NE(chart->property("plan").value<QObject*>(), nullptr);
    ASSERT_NE(FindIn(window->contentItem(), QStringLiteral("PlanCloseButton")), nullptr);

    // A second asking opens a second window, over the same (cached) plan.
    QQuickItem* again = PlanEntry(RightClickLine());
    ASSERT_NE(again, nullptr);
    Click(again);
    ASSERT_TRUE(WaitFor([&] { return Plans().Windows().size() == 2; }));
    QQuickWindow* second = Plans().Windows().back();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(second));

    // Each way of closing gets its own window: Escape on the second takes the count from 2 to 1,
    // then the button on the first takes it to 0.
    QTest::keyClick(second, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return Plans().Windows().size() == 1; }));
    QQuickItem* close = FindIn(window->contentItem(), QStringLiteral("PlanCloseButton"));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*close));
    EXPECT_TRUE(WaitFor([&] { return Plans().Windows().empty(); }));
}

TEST_F(PlanWindowTest, LineWithoutSiteHeadersShowsTheNoteInstead) {
    ScanFrames(); // the shared generated frames name no site
    // These are the model's nodes, not drawn lines, so neither layout nor visibility matters here.
    const auto nodes = ViewModel().Rail()->RailItems()->AllNodes();
    RailNode* single = nullptr;
    for (RailNode* node : nodes) {
        if (RailMenu::TargetsOf(*node).size() == 1) {
            single = node;
            break;
        }
    }
    ASSERT_NE(single, nullptr);
    const MenuModel* menu = Controller().RequestRailMenu(single);
    ASSERT_NE(menu, nullptr);
    bool noted = false;
    // The whole menu is walked: no item may carry the plan's text, while the note may stand at any
    // position.
    for (const MenuItem& item : menu->Items()) {
        EXPECT_NE(item.Text, QString::fromUtf8(RailMenu::PlanText));
        noted = noted || (item.What == MenuItem::Kind::Note &&
                          item.Text == QString::fromLatin1(TargetPlan::MissingHeadersNote));
    }
    EXPECT_TRUE(noted);
    EXPECT_EQ(menu->Items().front().What, MenuItem::Kind::Heading);
    EXPECT_EQ(menu->Items().front().Text, single->Label());
}

} // namespace
} // namespace halvorn::app::testing
