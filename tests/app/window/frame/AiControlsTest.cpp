#include "../WindowFixture.h"

#include "viewmodels/common/FrameRow.h"
#include "viewmodels/scoring/AiScoringPanel.h"
#include "viewmodels/screening/ScreeningPanel.h"
#include "window/FrameTable.h"

#include <QQmlProperty>

#include <gtest/gtest.h>

namespace halvorn::app {
namespace {

using testing::WindowFixture;

// The frame-scoring controls: built and bound in the window, hidden because the AI features are not offered.
class AiControlsTest : public WindowFixture {
protected:
    void SetUp() override {
        ScanFrames();
        ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->ShownRows().Items().front());
        QCoreApplication::processEvents();
    }

    bool Shown(const char* name) const {
        const QList<QQuickItem*> items = Items(name);
        return items.size() == 1 && items.front()->isVisible();
    }

    // Offers the AI features in the view that holds the control, as a build that offered them would.
    void Offer(const char* name) const {
        for (QQuickItem* item = Item(name); item != nullptr; item = item->parentItem()) {
            if (item->property("aiFeatures").isValid()) {
                item->setProperty("aiFeatures", true);
                return;
            }
        }
        ADD_FAILURE() << "no view holds " << name;
    }
};

TEST_F(AiControlsTest, TheControlsAreHiddenAndBoundToTheScoringModel) {
    ASSERT_FALSE(ViewModel().AiFeatures());
    for (const char* name : {"AiToggle", "AiScoringSection", "AiModelBox", "AiScoreButton"}) {
        EXPECT_EQ(Items(name).size(), 1) << name << " is built";
        EXPECT_FALSE(Shown(name)) << name << " stays hidden";
    }

    Offer("AiToggle");
    Offer("AiScoringSection");
    ASSERT_TRUE(Shown("AiToggle"));
    ASSERT_TRUE(Shown("AiScoringSection"));
    AiScoringPanel& ai = *ViewModel().AiScoring();
    EXPECT_EQ(Item("AiToggle")->property("checked").toBool(), ai.UseCnn());
    ai.SetUseCnn(!ai.UseCnn());
    EXPECT_EQ(Item("AiToggle")->property("checked").toBool(), ai.UseCnn());
    EXPECT_EQ(Item("AiScoreButton")->property("enabled").toBool(), ai.CanScoreSelectedWithAi());
    EXPECT_EQ(Shown("AiModelBox"), ai.HasSeveralCnnModels());
    ai.SetUseCnn(false);
}

// The screening card's AI model group: built with the card, hidden while the AI features are not offered; offered,
// it follows the network switch and lists the models.
TEST_F(AiControlsTest, TheScreeningCardsModelGroupIsHiddenAndFollowsTheNetworkSwitchOnceOffered) {
    ViewModel().Screening()->OpenScreening();
    ASSERT_TRUE(WaitFor([&] { return Items("ScreeningAiModelGroup").size() == 1; }));
    AiScoringPanel& ai = *ViewModel().AiScoring();
    ai.SetUseCnn(true);
    EXPECT_FALSE(Shown("ScreeningAiModelGroup")) << "the AI features are not offered";
    Offer("ScreeningAiModelGroup");
    EXPECT_TRUE(Shown("ScreeningAiModelGroup"));
    EXPECT_EQ(Item("ScreeningAiModelBox")->property("model").toStringList(), ai.CnnModels());
    ai.SetUseCnn(false);
    EXPECT_FALSE(Shown("ScreeningAiModelGroup")) << "the network is off";
    ViewModel().Screening()->CloseScreening();
}

// The AI column the views name the header of ("AiColumnHeader") is the AI column of both tables, and it stays
// hidden, so that no header of it is made in the window.
TEST_F(AiControlsTest, TheAiColumnTheHeaderNameFollowsIsTheHiddenAiColumn) {
    for (const FrameTable::Kind kind : {FrameTable::Kind::List, FrameTable::Kind::Results}) {
        const FrameTable table(ViewModel(), kind);
        ASSERT_LT(table.AiColumn(), table.Headers().size());
        EXPECT_TRUE(table.Headers().at(table.AiColumn()).startsWith("AI")) << table.Headers().join(", ").toStdString();
        EXPECT_FALSE(table.Shown().at(table.AiColumn()).toBool());
    }
    EXPECT_TRUE(Items("AiColumnHeader").isEmpty());
}

} // namespace
} // namespace halvorn::app
