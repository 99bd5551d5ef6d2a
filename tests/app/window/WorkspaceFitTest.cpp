#include "WindowFixture.h"

#include "viewmodels/details/DetailsPanel.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/layout/LayoutPanel.h"
#include "viewmodels/layout/PaneFit.h"

#include <QQmlProperty>
#include <QTest>

#include <ostream>

namespace halvorn::app::testing {
namespace {

struct FitCase {
    const char* Name;
    int WindowWidth;
    const char* View;
    // The shown widths of the rail, the list pane and the inspector dock (0: hidden).
    double Rail;
    double List;
    double Inspector;
};

std::ostream& operator<<(std::ostream& out, const FitCase& fitCase) {
    return out << fitCase.Name;
}

// The workspace at the sizes a window is given, with the frames scanned so that the rail shows as well.
class WorkspaceFit : public WindowFixture, public ::testing::WithParamInterface<FitCase> {
protected:
    // The shown width of a pane, 0 when it does not show.
    double ShownWidth(const char* name) const {
        const QQuickItem* item = Item(QString::fromLatin1(name));
        return item != nullptr && item->isVisible() ? item->width() : 0;
    }
};

TEST_P(WorkspaceFit, EveryPaneFitsAndTheContentAreaKeepsItsMinimum) {
    const FitCase& fitCase = GetParam();
    ScanFrames();
    ViewModel().Frames()->SetView(QString::fromLatin1(fitCase.View));
    Window().resize(fitCase.WindowWidth, 800);
    const QQuickItem* workspace = Item(QStringLiteral("Workspace"));
    const QQuickItem* content = Item(QStringLiteral("ContentCell"));
    ASSERT_NE(workspace, nullptr);
    const auto shown = [&] {
        return ShownWidth("RailPane") == fitCase.Rail && ShownWidth("ListPane") == fitCase.List &&
               ShownWidth("InspectorDock") == fitCase.Inspector;
    };
    EXPECT_TRUE(WaitFor([&] { return Window().width() == fitCase.WindowWidth && shown(); }))
        << "rail " << ShownWidth("RailPane") << ", list " << ShownWidth("ListPane") << ", inspector "
        << ShownWidth("InspectorDock");
    EXPECT_GE(content->width(), PaneFit::ContentMinimum);
    const double right = workspace->mapToScene(QPointF(workspace->width(), 0)).x();
    EXPECT_LE(right, Window().width()) << "the workspace ends inside the window";
    for (const char* name : {"RailPane", "ListPane", "ContentCell", "InspectorDock"}) {
        const QQuickItem* pane = Item(QString::fromLatin1(name));
        if (pane != nullptr && pane->isVisible()) {
            EXPECT_LE(pane->mapToScene(QPointF(pane->width(), 0)).x(), right + 0.5) << name;
        }
    }
    EXPECT_EQ(ViewModel().Frames()->ListPaneWidth(), 460) << "the widths asked for stay";
    EXPECT_EQ(ViewModel().Layout()->RailWidth(), 244);
    EXPECT_EQ(ViewModel().Inspector()->InspectorWidth(), 292);
}

// 61 of the window are the views rail; the list pane and the inspector dock each come with a 6-wide splitter.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WorkspaceFit,
    ::testing::Values(FitCase{"FrameViewAt1280", 1280, "single", 180, 407, 240},
                      FitCase{"FrameViewAt1600", 1600, "single", 244, 460, 292},
                      FitCase{"FrameViewAt1100", 1100, "single", 180, 227, 240},
                      FitCase{"SheetAt1280", 1280, "grid", 244, 0, 292},
                      FitCase{"TableAt1280", 1280, "table", 244, 0, 292},
                      FitCase{"SummaryAt1280", 1280, "summary", 0, 0, 0}),
    [](const auto& info) { return info.param.Name; });

// The window as it first opens (1,280 × 800): the list shows its Frame, Trail, FWHM and Stars columns whole, and
// the folder box leaves room for a folder's path between its icon and its buttons.
class DefaultWindow : public WindowFixture {};

TEST_F(DefaultWindow, TheListShowsItsFirstColumnsAndTheFolderBoxAPath) {
    ScanFrames();
    ASSERT_EQ(Window().width(), 1280);
    ASSERT_EQ(Window().height(), 800);
    FrameTable* table = Controller().Table();
    const QQuickItem* list = Item(QStringLiteral("ListPane"));
    ASSERT_TRUE(WaitFor([&] { return list->width() == PaneFit::ListFourColumns; }))
        << list->width();
    QStringList headers;
    for (int column = 0; column < 4; ++column) {
        headers << QString::fromUtf8(FrameTable::Columns(FrameTable::Kind::List)[column].Title);
    }
    EXPECT_EQ(headers, (QStringList{"Frame", "Trail", "FWHM", "Stars"}));
    EXPECT_LE(table->WidthBefore(4, list->width()), list->width() - 1) << "the Stars column ends inside the list";
    const QQuickItem* box = Item(QStringLiteral("FolderBox"));
    const double room = box->width() - QQmlProperty::read(box, "leftPadding").toDouble() -
                        QQmlProperty::read(box, "rightPadding").toDouble();
    QString widths;
    for (QQuickItem* item : box->parentItem()->childItems()) {
        if (item->isVisible()) {
            widths += item->objectName() + QStringLiteral(" ") + QString::number(item->width()) + QStringLiteral("; ");
        }
    }
    // About 24 characters of a path (it was six), beside the box's own four buttons.
    EXPECT_GE(room, 160) << "the folder box's text room beside " << widths.toStdString();
}

// A window too narrow for every pane at its narrowest: the inspector's dock folds to its strip and the content
// area keeps its minimum; opened there by its toggle, the dock shows anyway, the content area takes what is left and
// nothing reaches past the window's edge; a wider window shows it as asked again.
class WorkspaceAtMinimum : public WindowFixture {};

TEST_F(WorkspaceAtMinimum, AtTheWindowsMinimumTheDockFoldsAndOpensOnlyWhenAsked) {
    ScanFrames();
    Window().resize(900, 800);
    const QQuickItem* strip = Item(QStringLiteral("InspectorStrip"));
    const QQuickItem* dock = Item(QStringLiteral("InspectorDock"));
    ASSERT_TRUE(WaitFor([&] { return Window().width() == 900 && strip->isVisible(); }));
    EXPECT_FALSE(dock->isVisible());
    EXPECT_TRUE(ViewModel().Inspector()->IsInspectorVisible()) << "the setting stays";
    EXPECT_EQ(Item(QStringLiteral("RailPane"))->width(), 180);
    EXPECT_EQ(Item(QStringLiteral("ListPane"))->width(), 243);
    EXPECT_GE(Item(QStringLiteral("ContentCell"))->width(), PaneFit::ContentMinimum);
    EXPECT_EQ(strip->mapToScene(QPointF(strip->width(), 0)).x(), 900);

    Click(Item(QStringLiteral("InspectorUnfoldButton")));
    ASSERT_TRUE(WaitFor([&] { return dock->isVisible() && Item(QStringLiteral("ListPane"))->width() == 220; },
                        std::chrono::seconds(5)));
    EXPECT_EQ(dock->width(), 240);
    EXPECT_EQ(dock->mapToScene(QPointF(dock->width(), 0)).x(), 900);

    Window().resize(1280, 800);
    ASSERT_TRUE(WaitFor([&] { return Item(QStringLiteral("ListPane"))->width() == PaneFit::ListFourColumns; },
                        std::chrono::seconds(5)));
    EXPECT_TRUE(dock->isVisible());
    Window().resize(900, 800);
    EXPECT_TRUE(WaitFor([&] { return strip->isVisible() && !dock->isVisible(); }))
        << "narrow again, it folds for the room again";
}

} // namespace
} // namespace halvorn::app::testing
