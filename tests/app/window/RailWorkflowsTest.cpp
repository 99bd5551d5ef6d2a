#include "WindowFixture.h"
#include "ClickPoint.h"

#include "measure/FrameResult.h"
#include "stores/StackStore.h"
#include "support/SmallLight.h"
#include "viewmodels/handoffs/HandOffsPanel.h"
#include "viewmodels/menu/MenuModel.h"
#include "viewmodels/menu/RailMenu.h"
#include "viewmodels/prompts/PromptsPanel.h"
#include "viewmodels/rail/RailModel.h"
#include "viewmodels/records/RailNode.h"
#include "viewmodels/records/SessionGroup.h"

#include <QTest>

#include <chrono>
#include <filesystem>
#include <string>

namespace halvorn::app::testing {
namespace {

namespace fs = std::filesystem;

// A night of M 31 through R, G and B and one of NGC 7000 through L, each in a folder of its own. The rail's right
// click on M 31's line offers its workflows, which open the workflow window once its stacks are stored.
class RailWorkflowsTest : public WindowFixture {
protected:
    RailWorkflowsTest() : m_root(m_folders.Root() / "nights") {
        Write("m31", "M31", {"R", "G", "B"});
        Write("ngc7000", "NGC 7000", {"L"});
        OpenWindow();
        ScanByEnter(QString::fromStdString(m_root.string()));
        WaitForScanEnd();
    }
    void Write(const std::string& folder, const std::string& target, const std::vector<std::string>& filters) {
        fs::create_directories(m_root / folder);
        std::uint64_t seed = 1;
        for (const std::string& filter : filters) {
            for (int i = 1; i <= 2; ++i) {
                FitsHeader cards = MakeCaseInsensitiveHeader();
                cards["OBJECT"] = target;
                cards["FILTER"] = filter;
                cards["EXPTIME"] = "60";
                cards["DATE-OBS"] = "2025-03-27T02:0" + std::to_string(i) + ":00";
                halvorn::testing::WriteSmallLight(m_root / folder / ("light_" + filter + "_" + std::to_string(i) + ".fits"),
                                                  seed++, {}, cards);
            }
        }
    }

    // The visible rail line of all the target's sessions (not one of its single sessions' lines).
    QQuickItem* LineOf(const QString& target) {
        // The tree makes its lines when it is next laid out.
        EXPECT_TRUE(WaitFor([&] { return !Items(QStringLiteral("RailNodeItem")).isEmpty(); }));
        QQuickItem* widest = nullptr;
        std::size_t most = 0;
        for (QQuickItem* item : Items(QStringLiteral("RailNodeItem"))) {
            const auto* node = qobject_cast<RailNode*>(item->property("node").value<QObject*>());
            if (node != nullptr && item->isVisible() && RailMenu::TargetsOf(*node) == std::vector<QString>{target} &&
                node->Sessions().size() > most) {
                widest = item;
                most = node->Sessions().size();
            }
        }
        return widest;
    }
    QQuickItem* RightClickEntry(QQuickItem* line, const QString& text) {
        EXPECT_NE(line, nullptr);
        if (line == nullptr) {
            return nullptr;
        }
        QTest::mouseClick(&Window(), Qt::RightButton, Qt::NoModifier, halvorn::testing::ClickPoint(*line));
        EXPECT_TRUE(WaitFor([&] { return Item(QStringLiteral("MenuPopup"))->property("opened").toBool(); }));
        // The entries of the menu just built, once its delegates are made (those of an earlier menu may linger).
        QQuickItem* found = nullptr;
        WaitFor(
            [&] {
                for (QQuickItem* entry : Items(QStringLiteral("MenuEntry"))) {
                    if (entry->property("text").toString() == text && entry->isVisible()) {
                        found = entry;
                    }
                }
                return found != nullptr;
            },
            std::chrono::seconds(2));
        return found;
    }
    void CloseMenu() {
        QMetaObject::invokeMethod(Item(QStringLiteral("MenuPopup")), "close");
        EXPECT_TRUE(WaitFor([&] { return !Item(QStringLiteral("MenuPopup"))->property("opened").toBool(); }));
    }
    // Stores a workflow stack (one of the session's own frames stands in for it) for each of M 31's sessions.
    void StoreStacks() const {
        HandOffsPanel& handOffs = *ViewModel().HandOffs();
        StackStore* store = handOffs.Stacks();
        ASSERT_NE(store, nullptr);
        for (const SessionGroup* session : ViewModel().Rail()->Sessions()) {
            if (session->Target() != QStringLiteral("M31")) {
                continue;
            }
            const SessionFacts facts = HandOffsPanel::FactsOf(*session);
            ASSERT_FALSE(facts.Frames.empty());
            store->Put({.Key = handOffs.WorkflowStackKey({&facts}),
                        .Path = facts.Frames.front()->Path,
                        .Frames = 2,
                        .Caption = "test stack",
                        .Created = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
        }
    }

    // The rail's Workflows entry of M 31 with its three stacks stored: the question shows with its two answers.
    void AskWorkflows() {
        QQuickItem* entry = RightClickEntry(LineOf(QStringLiteral("M31")), QString::fromUtf8(RailMenu::WorkflowsText));
        ASSERT_NE(entry, nullptr);
        Click(entry);
        ASSERT_TRUE(WaitFor([&] {
            const QList<QQuickItem*> cards = Items(QStringLiteral("ConfirmCard"));
            return cards.size() == 1 && cards.front()->isVisible();
        }));
        EXPECT_EQ(ViewModel().Prompts()->ConfirmTitle(), QStringLiteral("Use the stacks you have?"));
        EXPECT_TRUE(ViewModel().Prompts()->ConfirmMessage().startsWith(QStringLiteral("This target has stacks already:\n  ")))
            << ViewModel().Prompts()->ConfirmMessage().toStdString();
        EXPECT_EQ(Item(QStringLiteral("ConfirmActionButton"))->property("text").toString(), QStringLiteral("Use these stacks"));
        EXPECT_EQ(Item(QStringLiteral("ConfirmSecondButton"))->property("text").toString(), QStringLiteral("Stack again"));
        EXPECT_FALSE(ViewModel().Prompts()->IsConfirmDestructive());
        EXPECT_EQ(Workflow().Window(), nullptr) << "nothing opens before the answer";
    }

    fs::path m_root;
};

TEST_F(RailWorkflowsTest, TheLinesWorkflowsEntryOpensTheWorkflowWindowForItsTarget) {
    ASSERT_EQ(ViewModel().Frames()->FrameCount(), 8);
    EXPECT_EQ(RightClickEntry(LineOf(QStringLiteral("NGC 7000")), QString::fromUtf8(RailMenu::WorkflowsText)),
              nullptr)
        << "a mono target with one filter offers no workflow";
    CloseMenu();

    // Without its stacks the workflows still open, stacking when a step asks; the frames were scanned without
    // metrics, so no stack has good frames to list in the masters dialog.
    QQuickItem* unstacked = RightClickEntry(LineOf(QStringLiteral("M31")), QString::fromUtf8(RailMenu::WorkflowsText));
    ASSERT_NE(unstacked, nullptr);
    Click(unstacked);
    ASSERT_TRUE(WaitFor([&] { return Workflow().Window() != nullptr; })) << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_FALSE(MastersDialog().IsOpen());
    Workflow().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return Workflow().Window() == nullptr; }));

    // With its stacks stored, the window asks first whether to start from them; a cancel opens nothing.
    StoreStacks();
    AskWorkflows();
    Click(Item(QStringLiteral("ConfirmCancelButton")));
    EXPECT_TRUE(WaitFor([&] { return !ViewModel().Prompts()->IsConfirmVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(Workflow().Window(), nullptr);

    // "Stack again" opens the workflows too, which make every stack anew when a step asks.
    AskWorkflows();
    Click(Item(QStringLiteral("ConfirmSecondButton")));
    ASSERT_TRUE(WaitFor([&] { return Workflow().Window() != nullptr; })) << ViewModel().StatusBar()->Status().toStdString();
    Workflow().Window()->close();
    EXPECT_TRUE(WaitFor([&] { return Workflow().Window() == nullptr; }));

    // The window opened to stack again may already have replaced the stored stacks (how far it got depends on the
    // machine's speed): the last answer is asked about stored ones again.
    StoreStacks();
    AskWorkflows();
    Click(Item(QStringLiteral("ConfirmActionButton")));
    ASSERT_TRUE(WaitFor([&] { return Workflow().Window() != nullptr; })) << ViewModel().StatusBar()->Status().toStdString();
    QQuickWindow* window = Workflow().Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->title(), QStringLiteral("Veldrin · Workflows"));
    EXPECT_EQ(window->transientParent(), &Window());
    EXPECT_FALSE(ViewModel().HandOffs()->JoinedTargets().has_value());
    window->close();
    EXPECT_TRUE(WaitFor([&] { return Workflow().Window() == nullptr; }));
}

TEST_F(RailWorkflowsTest, PickedLinesOfTwoTargetsOfferTheirWorkflowsAsOne) {
    QQuickItem* m31 = LineOf(QStringLiteral("M31"));
    QQuickItem* ngc = LineOf(QStringLiteral("NGC 7000"));
    ASSERT_NE(m31, nullptr);
    ASSERT_NE(ngc, nullptr);
    Click(m31);
    QTest::mouseClick(&Window(), Qt::LeftButton, Qt::ControlModifier, halvorn::testing::ClickPoint(*ngc));
    ASSERT_EQ(Controller().RailSelection().size(), 2U);

    const MenuModel* picked = Controller().RequestRailMenu(ngc->property("node").value<QObject*>());
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->Items().front().Text, QStringLiteral("2 lines picked"));
    QQuickItem* entry = RightClickEntry(ngc, QStringLiteral("Workflows with 2 targets together…"));
    ASSERT_NE(entry, nullptr);
    Click(entry);
    EXPECT_EQ(ViewModel().HandOffs()->JoinedTargets(), (std::vector<std::string>{"M31", "NGC 7000"}));
}

} // namespace
} // namespace halvorn::app::testing
