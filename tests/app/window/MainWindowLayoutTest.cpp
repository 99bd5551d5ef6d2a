#include "WindowFixture.h"

#include "viewmodels/details/DetailsPanel.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/layout/LayoutPanel.h"
#include "viewmodels/layout/PaneFit.h"

#include <QQmlProperty>

#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

namespace halvorn::app::testing {
namespace {

struct SizeCase {
    const char* Name;
    double Scale;
    int Width; // the window's, in pixels of the screen
    int Height;
};

std::ostream& operator<<(std::ostream& out, const SizeCase& sizeCase) {
    return out << sizeCase.Name;
}

// The main window at every interface size the settings offer on the tests' 1,600 × 1,000 screen, at the sizes
// a screen of the program's rules gives it and at its minimum, with a folder scanned (the move actions and the
// bar of next steps shown, a frame on screen).
class MainWindowLayout : public WindowFixture, public ::testing::WithParamInterface<SizeCase> {
protected:
    QRectF InWindow(const QQuickItem& item) const {
        return item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
    }

    // Every control named is shown inside the window and overlaps none of the others.
    void ExpectWholeAndApart(std::initializer_list<const char*> names, const char* group) const {
        std::vector<std::pair<const char*, QRectF>> shown;
        const QRectF window(0, 0, Window().width(), Window().height());
        for (const char* name : names) {
            const QQuickItem* item = Item(QString::fromLatin1(name));
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(item->isVisible()) << group << ": " << name << " shows";
            const QRectF area = InWindow(*item);
            EXPECT_GT(area.width(), 10) << name;
            EXPECT_TRUE(window.adjusted(-0.5, -0.5, 0.5, 0.5).contains(area))
                << group << ": " << name << " at " << area.x() << ", " << area.y() << " " << area.width() << " × "
                << area.height() << " inside the window of " << window.width() << " × " << window.height();
            shown.emplace_back(name, area);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const QRectF both = shown[i].second.intersected(shown[j].second);
                EXPECT_FALSE(both.width() > 0.5 && both.height() > 0.5)
                    << group << ": " << shown[i].first << " and " << shown[j].first << " overlap";
            }
        }
    }
};

TEST_P(MainWindowLayout, TheTopBarTheRailAndThePanesShowWholeInsideTheWindow) {
    const SizeCase& sizeCase = GetParam();
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    ViewModel().Layout()->SetUiScale(sizeCase.Scale);
    ASSERT_DOUBLE_EQ(ViewModel().Layout()->UiScale(), sizeCase.Scale);
    Window().resize(sizeCase.Width, sizeCase.Height);
    const QQuickItem* content = Item(QStringLiteral("MainScaler"));
    ASSERT_TRUE(WaitFor([&] {
        return Window().width() == sizeCase.Width && Window().height() == sizeCase.Height &&
               content->width() * content->scale() == sizeCase.Width &&
               content->height() * content->scale() == sizeCase.Height;
    })) << Window().width() << " × " << Window().height();
    // The layout is polished before it is measured.
    Grab();

    ExpectWholeAndApart({"CreateButton", "FolderBox", "SubfoldersToggle", "ScanButton", "ClearButton", "MetricsToggle",
                         "ScreeningButton", "FilterAll", "FilterGood", "FilterRejected", "MoveButton",
                         "InspectorToggleButton", "AppMenuButton"},
                        "top bar");
    ExpectWholeAndApart({"ViewProjectsToggle", "ViewFrameToggle", "ViewSheetToggle", "ViewTableToggle",
                         "ViewReportToggle", "ViewSummaryToggle", "ViewMosaicsToggle", "ViewAnnotateToggle",
                         "ViewStacksToggle", "NightButton", "RailSettingsButton", "RailGuideButton"},
                        "views rail");
    ExpectWholeAndApart({"NextStepsText", "NextStepsHideButton", "NextStepsCloseButton"}, "next steps");
    for (QQuickItem* step : Items(QStringLiteral("NextStepButton"))) {
        EXPECT_LE(InWindow(*step).right(), InWindow(*Item(QStringLiteral("NextStepsHideButton"))).left())
            << "the views of the next steps come before its link";
    }

    // The folder box keeps room for some of a path between its icon and its four buttons.
    const QQuickItem* box = Item(QStringLiteral("FolderBox"));
    const double room = box->width() - QQmlProperty::read(box, "leftPadding").toDouble() -
                        QQmlProperty::read(box, "rightPadding").toDouble();
    EXPECT_GE(room, 100) << "the folder box's text room";

    // The panes and the content area fit the workspace, the content area at its minimum or more.
    const QQuickItem* workspace = Item(QStringLiteral("Workspace"));
    const double right = workspace->mapToScene(QPointF(workspace->width(), 0)).x();
    EXPECT_LE(right, Window().width() + 0.5);
    EXPECT_GE(Item(QStringLiteral("ContentCell"))->width(), PaneFit::ContentMinimum);
    for (const char* name : {"RailPane", "ListPane", "ContentCell", "InspectorDock", "InspectorStrip"}) {
        const QQuickItem* pane = Item(QString::fromLatin1(name));
        if (pane->isVisible()) {
            EXPECT_LE(InWindow(*pane).right(), right + 0.5) << name;
        }
    }
    EXPECT_TRUE(Item(QStringLiteral("InspectorDock"))->isVisible() ||
                Item(QStringLiteral("InspectorStrip"))->isVisible())
        << "the inspector shows, as its dock or its strip";
}

// 1,600 × 1,000 is the tests' screen; a window's first size there is 95 % of it wherever the interface size makes
// 1,280 × 800 larger. 1,280 × 692 is the first window on a 1,366 × 728 work area; 1,600 × 900 is the screen the
// automatic interface size gives 125 % (its content 1,280 × 720). Each minimum is 900 × 560 times the size.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MainWindowLayout,
    ::testing::Values(SizeCase{"At100The1280By800Window", 1, 1280, 800},
                      SizeCase{"At100TheFirstWindowOnA1366By728Screen", 1, 1280, 692},
                      SizeCase{"At100TheMinimum", 1, 900, 560},
                      SizeCase{"At125AFirstWindow", 1.25, 1520, 950},
                      SizeCase{"At125On1600By900", 1.25, 1600, 900},
                      SizeCase{"At125TheMinimum", 1.25, 1125, 700},
                      SizeCase{"At150AFirstWindow", 1.5, 1520, 950},
                      SizeCase{"At150TheMinimum", 1.5, 1350, 840}),
    [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn::app::testing
