/*
 * Drives a QML slider with synthetic mouse events and checks when a changed trail threshold
 * re-grades the scanned frames. The threshold is set through the view model while the button is
 * down, so the slider's own value plays no part. The count of bad frames is noted before each half
 * and serves as the sign that a grading has run or been held back.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <memory>

namespace halvorn::app::testing {
namespace {

using ThresholdDragTest = WindowFixture;

QPoint Centre(QQuickItem& item) {
    return halvorn::testing::ClickPoint(item);
}

// A threshold slider's drag grades the frames once, when the button comes up anywhere in the window; a press
// elsewhere grades at once.
TEST_F(ThresholdDragTest, ThresholdsChangedDuringASliderDragAreAppliedAtTheReleaseAnywhere) {
    ScanFrames();
    QQmlComponent component(qmlEngine(&Window()));
    // The high z stacks the slider above its siblings, so the press lands on it and not on a
    // control of the window beneath.
    component.setData("import QtQuick.Controls\nSlider { width: 200; height: 30; z: 1000 }", QUrl());
    std::unique_ptr<QObject> made(component.create());
    auto* slider = qobject_cast<QQuickItem*>(made.get());
    ASSERT_NE(slider, nullptr) << component.errorString().toStdString();
    slider->setParentItem(Window().contentItem());
    slider->setPosition(QPointF(300, 300));
    const int rejected = ViewModel().Frames()->BadCount();
    const double trail = ViewModel().Screening()->TrailThreshold();

    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, Centre(*slider));
    ViewModel().Screening()->SetTrailThreshold(trail * 20);
    EXPECT_FALSE(ViewModel().Scan()->IsRejudging()) << "no grading while the slider is held";
    EXPECT_EQ(ViewModel().Frames()->BadCount(), rejected);
    QQuickItem* elsewhere = Item(QStringLiteral("ListSplitter"));
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, Centre(*elsewhere));
    EXPECT_TRUE(WaitFor([&] { return !ViewModel().Scan()->IsRejudging() && ViewModel().Frames()->BadCount() < rejected; }))
        << "the trailed frames pass once the drag ends";

    // The looser threshold let frames through, so this lower count is the new baseline: putting
    // the first threshold back has to raise it again.
    const int loosened = ViewModel().Frames()->BadCount();
    QTest::mousePress(&Window(), Qt::LeftButton, Qt::NoModifier, Centre(*elsewhere));
    ViewModel().Screening()->SetTrailThreshold(trail);
    EXPECT_TRUE(WaitFor([&] { return !ViewModel().Scan()->IsRejudging() && ViewModel().Frames()->BadCount() > loosened; }))
        << "a press outside a slider holds nothing back";
    QTest::mouseRelease(&Window(), Qt::LeftButton, Qt::NoModifier, Centre(*elsewhere));
}

} // namespace
} // namespace halvorn::app::testing
