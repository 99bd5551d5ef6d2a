#include "WindowFixture.h"

#include "measure/FrameResult.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/rail/RailPanel.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/StackPanel.h"

#include <QQmlProperty>

#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

// The stack card's content is built between frames once the list has frames it could stack, so that its first
// opening does not build it on the spot. The program may end while it is still being built, and the card may be
// opened before it is done; every warning fails a window test, so ending cleanly is part of each check.
class StackCardAheadTest : public WindowFixture {
protected:
    // Frames of one session listed as a scan lists them, the first one selected, without a turn of the event loop.
    void ListFrames() {
        std::vector<FrameResult> records;
        for (int i = 0; i < 3; ++i) {
            FrameResult record;
            record.Path = "/night/Lights/Light_M94_300.0s_Bin1_000" + std::to_string(i) + ".fits";
            record.Measured = true;
            record.NStars = 120;
            record.Verdict = "good";
            records.push_back(std::move(record));
        }
        ViewModel().Frames()->AddScannedRows(std::move(records));
        ViewModel().Rail()->RebuildSessions();
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().At(0));
    }

    // The loader of the card's content: Null, Loading or Ready.
    int ContentStatus() const {
        return QQmlProperty::read(Item(QStringLiteral("StackCardContent")), QStringLiteral("status")).toInt();
    }
    static constexpr int Null = 0;
    static constexpr int Ready = 1;
    static constexpr int Loading = 2;
};

TEST_F(StackCardAheadTest, IsNotBuiltBeforeThereAreFramesToStack) {
    ASSERT_TRUE(WaitFor([&] { return Window().isExposed(); }));
    EXPECT_EQ(ContentStatus(), Null);
    EXPECT_EQ(FindIn(Window().contentItem(), QStringLiteral("StackSummaryText")), nullptr);
}

TEST_F(StackCardAheadTest, TheProgramEndsWhileTheCardIsBeingBuilt) {
    ListFrames();
    // Started the moment the frames came, finished between the frames to come: the program ends before then.
    EXPECT_EQ(ContentStatus(), Loading);
    EXPECT_EQ(FindIn(Window().contentItem(), QStringLiteral("StackSummaryText")), nullptr);
}

TEST_F(StackCardAheadTest, IsBuiltBetweenFramesAndShownAsIsWhenOpened) {
    ListFrames();
    ASSERT_TRUE(WaitFor([&] { return ContentStatus() == Ready; }));
    QQuickItem* summary = Item(QStringLiteral("StackSummaryText"));
    EXPECT_FALSE(summary->isVisible()) << "built while the card is hidden";
    ViewModel().Stack()->OpenStackDialog(StackFrameSets::Good);
    EXPECT_EQ(Item(QStringLiteral("StackSummaryText")), summary) << "the same content, not built again";
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(QQmlProperty::read(summary, QStringLiteral("text")).toString(), ViewModel().Stack()->StackSummary());
    EXPECT_EQ(Window().activeFocusItem(), Item(QStringLiteral("StackRunButton")));
}

TEST_F(StackCardAheadTest, OpenedWhileBeingBuiltIsFinishedAtOnce) {
    ListFrames();
    ASSERT_EQ(ContentStatus(), Loading);
    ViewModel().Stack()->OpenStackDialog(StackFrameSets::Good);
    ASSERT_TRUE(ViewModel().Stack()->StackVisible());
    // Without a turn of the event loop: the opening itself finished the build.
    EXPECT_EQ(ContentStatus(), Ready);
    QQuickItem* summary = Item(QStringLiteral("StackSummaryText"));
    EXPECT_TRUE(summary->isVisible());
    EXPECT_EQ(QQmlProperty::read(summary, QStringLiteral("text")).toString(), ViewModel().Stack()->StackSummary());
    EXPECT_EQ(Window().activeFocusItem(), Item(QStringLiteral("StackRunButton")));
    // The program ends with the card open.
}

} // namespace
} // namespace halvorn::app::testing
