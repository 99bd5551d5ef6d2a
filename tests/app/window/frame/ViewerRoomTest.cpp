#include "../WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "stores/StackStore.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/preview/PreviewPanel.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackEntries.h"
#include "viewmodels/stack/StoredStacks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

namespace halvorn::app {
namespace {

using testing::WindowFixture;
using namespace std::chrono;

struct RoomCase {
    const char* Name;
    int WindowWidth;
    int WindowHeight;
    // A stored stack of the selected frame's session on screen (with a second one, so that the tool bar compares
    // them), or the frame itself.
    bool Stack;
    // The frame shown again after its stack, with "Back to stack" among its actions.
    bool BackFromStack = false;
};

void PrintTo(const RoomCase& roomCase, std::ostream* out) {
    *out << roomCase.Name;
}

// The frame view with the rail, the list pane and the inspector dock all open at their own widths: the viewer and
// what lies over it keep to the room the panes leave, beside the inspector and never under it.
class ViewerRoom : public WindowFixture, public ::testing::WithParamInterface<RoomCase> {
protected:
    void StoreTwoStacks(const FrameRow& row) {
        StackStore* store = ViewModel().Entries()->Stacks();
        ASSERT_NE(store, nullptr);
        for (int set : {0, 1}) {
            const std::filesystem::path path = m_dir.Path() / ("set" + std::to_string(set) + ".fits");
            std::vector<FloatBuffer> planes{FloatBuffer(64 * 64)};
            for (std::size_t i = 0; i < planes[0].size(); ++i) {
                planes[0][i] = 1000.0f + static_cast<float>(i % 64) * static_cast<float>(set + 1);
            }
            FitsWriter::WritePlanes(path, planes, 64, 64);
            store->Put({.Key = StackEntries::StackKey(*row.Session(), set),
                        .Path = path.string(),
                        .Frames = 4 + set,
                        .Created = floor<seconds>(system_clock::now())});
        }
    }

    QRectF Place(const char* name) const {
        const QQuickItem* item = Item(QString::fromLatin1(name));
        return item != nullptr ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }

    halvorn::testing::TempDir m_dir;
};

TEST_P(ViewerRoom, TheViewerAndItsToolBarStayLeftOfTheInspector) {
    const RoomCase& roomCase = GetParam();
    ScanFrames();
    FrameRow* row = ViewModel().Frames()->ShownRows().Items().front();
    ViewModel().Frames()->SetSelectedRow(row);
    ASSERT_TRUE(WaitFor([this] { return !ViewModel().Preview()->HeroDisplay().isNull(); }));
    if (roomCase.Stack || roomCase.BackFromStack) {
        StoreTwoStacks(*row);
        ViewModel().Stored()->SelectStackSet(QStringLiteral("0"));
        ASSERT_TRUE(WaitFor([this] { return ViewModel().ShownStack()->StackShown(); }));
        // The tabs and the blink pair come from the pool.
        ASSERT_TRUE(WaitFor([this] { return ViewModel().Stored()->CanBlinkStacks(); }));
    }
    if (roomCase.BackFromStack) {
        ViewModel().ShownStack()->ShowFrame();
        ASSERT_TRUE(ViewModel().ShownStack()->CanReturnToStack());
    }
    Window().resize(roomCase.WindowWidth, roomCase.WindowHeight);
    ASSERT_TRUE(WaitFor([&] {
        return Window().contentItem()->width() == roomCase.WindowWidth &&
               Window().contentItem()->height() == roomCase.WindowHeight;
    }, seconds(5)));
    // Drawing polishes every layout; a second drawing takes what the first one's sizes changed (the header's note
    // moving under its title).
    Grab();
    Grab();
    for (const char* pane : {"RailPane", "ListPane", "InspectorDock", "HeroViewport"}) {
        ASSERT_TRUE(Item(QString::fromLatin1(pane))->isVisible()) << pane;
    }
    ASSERT_EQ(Item(QStringLiteral("StackCompareGroup"))->isVisible(), roomCase.Stack);

    // The panes side by side, as the workspace's fit gave them their widths.
    EXPECT_LE(Place("RailPane").right(), Place("ListPane").left() + 0.5);
    EXPECT_LE(Place("ListPane").right(), Place("ContentCell").left() + 0.5);
    const double inspectorLeft = Place("InspectorSplitter").left();
    EXPECT_LE(Place("ContentCell").right(), inspectorLeft + 0.5);

    const QRectF viewer = Place("HeroViewport");
    EXPECT_LE(viewer.right(), Place("ContentCell").right() + 0.5) << "the viewer is as wide as its cell at most";
    EXPECT_LE(viewer.right(), inspectorLeft + 0.5) << "the viewer's right edge lies under the inspector";
    EXPECT_TRUE(viewer.contains(Place("ViewerToolBar"))) << "the tool bar runs out of the viewer";
    for (const char* button : {"EditButton", "StacksButton", "SaveMenuButton", "HistogramToggle", "HeaderToggle"}) {
        EXPECT_TRUE(viewer.contains(Place(button))) << button;
    }
    if (roomCase.Stack) {
        for (const char* button : {"StackABox", "StackSwapButton", "StackBBox", "StackBlinkToggle",
                                   "StackSliderToggle", "StackDiffToggle"}) {
            EXPECT_TRUE(viewer.contains(Place(button))) << button;
        }
        const QList<QQuickItem*> tabs = Items(QStringLiteral("StackTab"));
        ASSERT_FALSE(tabs.isEmpty());
        for (const QQuickItem* tab : tabs) {
            EXPECT_LE(tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height())).right(), viewer.right() + 0.5)
                << "a set tab of the header lies under the inspector";
        }
        EXPECT_LE(Place("BackFromStackButton").right(), viewer.right() + 0.5);
        EXPECT_GE(Place("StackTag").top(), Place("ViewerToolBar").bottom()) << "the stack's tag lies under the tool bar";
        EXPECT_TRUE(viewer.contains(Place("StackTag")));
    } else {
        EXPECT_LE(Place("FrameActions").right(), viewer.right() + 0.5);
        if (roomCase.BackFromStack) {
            EXPECT_LE(Place("BackToStackButton").right(), viewer.right() + 0.5) << "\"Back to stack\" lies under the inspector";
        }
    }
}

// 1280 × 800 is the window's first size, at which the content area keeps just its minimum of 380.
INSTANTIATE_TEST_SUITE_P(Sizes, ViewerRoom,
                         ::testing::Values(RoomCase{"StackAt1600x1000", 1600, 1000, true},
                                           RoomCase{"StackAt1280x800", 1280, 800, true},
                                           RoomCase{"FrameAt1280x800", 1280, 800, false},
                                           RoomCase{"FrameBackFromStackAt1280x800", 1280, 800, false, true}),
                         [](const auto& info) { return info.param.Name; });

} // namespace
} // namespace halvorn::app
