#include "WindowFixture.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/details/DetailsPanel.h"

#include <QGuiApplication>
#include <QQmlProperty>
#include <QQuickItem>
#include <QScreen>
#include <QTest>

#include <utility>

namespace halvorn::app::testing {
namespace {

class InterfaceScaleTest : public WindowFixture {
protected:
    static QSize Room() { return QGuiApplication::primaryScreen()->availableGeometry().size(); }

    // Where an item is in the content's own units, before the interface scale.
    QRectF InContent(const char* name) const {
        const QQuickItem* item = Item(QString::fromLatin1(name));
        return item->mapRectToItem(Item(QStringLiteral("MainScaler")), QRectF(0, 0, item->width(), item->height()));
    }

    // What a too small layout squeezes first: the frame's title, and the gap between the Stars button and the
    // zoom box.
    std::pair<double, double> Squeezed() const {
        Grab();
        return {InContent("FrameTitle").width(),
                InContent("ZoomOutButton").left() - InContent("StarMarksButton").right()};
    }

    // Resizes the window and waits until its content has followed.
    void Resize(int width, int height) const {
        Window().resize(width, height);
        const QQuickItem* content = Item(QStringLiteral("MainScaler"));
        ASSERT_TRUE(WaitFor([&] {
            return content->width() * content->scale() == width && content->height() * content->scale() == height;
        }));
    }
};

TEST_F(InterfaceScaleTest, ALargerSizeGrowsTheWindowSoTheContentKeepsItsMinimum) {
    ASSERT_GE(Room().width(), 1350) << "the tests' screen (offscreen-screen.json) is 1600 × 1000";
    ScanFrames();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    // The window's minimum holds the viewer's minimum beside the rail and the list at their narrowest with the
    // inspector folded; with its dock open too the viewer has less (the panes give way only to their limits).
    ViewModel().Inspector()->SetIsInspectorVisible(false);
    Resize(static_cast<int>(LayoutPanel::MinimumWidth()), static_cast<int>(LayoutPanel::MinimumHeight()));
    const auto [titleAtMinimum, gapAtMinimum] = Squeezed();
    EXPECT_GT(gapAtMinimum, 0) << "the Stars button and the zoom box apart at the minimum";

    Resize(1280, 800);
    ViewModel().Layout()->SetUiScale(1.5);
    ASSERT_DOUBLE_EQ(ViewModel().Layout()->UiScale(), 1.5);
    const QQuickItem* content = Item(QStringLiteral("MainScaler"));
    EXPECT_TRUE(WaitFor([&] { return content->width() * 1.5 >= 1350 && content->height() * 1.5 >= 840; }))
        << Window().width() << " × " << Window().height();
    EXPECT_LE(Window().width(), Room().width()) << "the window stays on its screen";
    EXPECT_GE(content->width(), LayoutPanel::MinimumWidth());
    EXPECT_GE(content->height(), LayoutPanel::MinimumHeight());
    const auto [title, gap] = Squeezed();
    EXPECT_GE(title, titleAtMinimum - 0.5);
    EXPECT_GE(gap, gapAtMinimum - 0.5);

    // Back at 100 % the window keeps the size it grew to: only its minimum falls.
    ViewModel().Layout()->SetUiScale(1);
    EXPECT_EQ(Window().minimumWidth(), static_cast<int>(LayoutPanel::MinimumWidth()));
    EXPECT_GE(Window().width(), 1350);
}

TEST_F(InterfaceScaleTest, AStartAtALargerSizeOpensTheWindowLargeEnoughForIt) {
    ASSERT_GE(Room().width(), 1350) << "the tests' screen (offscreen-screen.json) is 1600 × 1000";
    CloseWindow();
    AppSettings settings = AppSettings::Load();
    settings.UiScale = 1.5;
    settings.UiScalePicked = true;
    settings.Width = 1280;
    settings.Height = 800;
    settings.Save();
    OpenWindow();
    EXPECT_GE(Window().width(), 1350);
    EXPECT_GE(Window().height(), 840);
    EXPECT_GE(Item(QStringLiteral("MainScaler"))->width(), LayoutPanel::MinimumWidth());
}

TEST_F(InterfaceScaleTest, AStoredSizeTheScreenCannotHoldGivesWayToTheLargestThatFits) {
    ASSERT_EQ(Room(), QSize(1600, 1000)) << "the tests' screen (offscreen-screen.json)";
    CloseWindow();
    AppSettings settings = AppSettings::Load();
    settings.UiScale = 2;
    settings.UiScalePicked = true;
    settings.Save();
    OpenWindow();
    EXPECT_DOUBLE_EQ(ViewModel().Layout()->UiScale(), 1.75);
    EXPECT_DOUBLE_EQ(Item(QStringLiteral("MainScaler"))->scale(), 1.75);
    EXPECT_GE(Window().width(), 1575);
    EXPECT_LE(Window().width(), Room().width());
    EXPECT_LE(Window().height(), Room().height());
    EXPECT_FALSE(ViewModel().Layout()->UiScaleRefusal().isEmpty());
}

TEST_F(InterfaceScaleTest, ASizeTheScreenCannotHoldIsRefusedWithAMessage) {
    ASSERT_LT(Room().width(), 1800) << "twice the minimum is wider than the tests' screen";
    Window().resize(1280, 800);
    ViewModel().Layout()->SetUiScale(2);
    EXPECT_DOUBLE_EQ(ViewModel().Layout()->UiScale(), 1);
    EXPECT_DOUBLE_EQ(Item(QStringLiteral("MainScaler"))->scale(), 1);
    EXPECT_EQ(Window().minimumWidth(), static_cast<int>(LayoutPanel::MinimumWidth()));
    const QString refusal = ViewModel().Layout()->UiScaleRefusal();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Interface size 200% needs a window of at least 1800 × 1120")))
        << refusal.toStdString();

    // The settings window, where the size is picked, says it beside the box.
    Key(Qt::Key_Comma, Qt::ControlModifier);
    QQuickWindow* settings = ShownSettings();
    ASSERT_NE(settings, nullptr);
    QQuickItem* message = FindIn(settings->contentItem(), QStringLiteral("UiScaleRefusal"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(QQmlProperty::read(message, QStringLiteral("text")).toString(), refusal);
    QQuickItem* box = FindIn(settings->contentItem(), QStringLiteral("UiScaleBox"));
    EXPECT_EQ(QQmlProperty::read(box, QStringLiteral("currentIndex")).toInt(), 0) << "the box shows 100% again";
    settings->close();
}

} // namespace
} // namespace halvorn::app::testing
