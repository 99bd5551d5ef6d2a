#include "WindowFixture.h"

#include "viewmodels/workflow/CountingWorkflow.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "window/WorkflowOpener.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

namespace halvorn::app::testing {
namespace {

using halvorn::testing::CountingWorkflow;

// The workflow window over a model of stub workflows, loaded from the program's module next to the main window.
class WorkflowWindowTest : public WindowFixture {
protected:
    QQuickWindow& Open(WorkflowSetup setup) {
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        QQmlComponent component(qmlEngine(Window().contentItem()),
                                QUrl(QStringLiteral("qrc:/Veldrin/qml/workflow/WorkflowWindow.qml")));
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_model.get())}});
        EXPECT_NE(made, nullptr) << component.errorString().toStdString();
        m_window.reset(qobject_cast<QQuickWindow*>(made));
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_window;
    }
    QQuickItem* Named(const QString& name) const { return FindIn(m_window->contentItem(), name); }
    // Every item of that name in the window's item tree, in its order (delegates are items, not object children).
    QList<QQuickItem*> AllNamed(const QString& name) const {
        QList<QQuickItem*> found;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name) found.push_back(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(m_window->contentItem());
        return found;
    }
    // The run bar's buttons act when pressed.
    void Press(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    static QString TextOf(const QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
    static bool Shown(const QQuickItem* item) { return item != nullptr && item->isVisible(); }

    CountingWorkflow m_parts;
    std::unique_ptr<WorkflowViewModel> m_model;
    std::unique_ptr<QQuickWindow> m_window;
};

TEST_F(WorkflowWindowTest, ShowsTheWorkflowsTheStepsAndTheChosenStep) {
    QQuickWindow& window = Open(m_parts.Setup(2));
    EXPECT_EQ(window.title(), QStringLiteral("Veldrin · Workflows"));
    ASSERT_NE(Named(QStringLiteral("WorkflowList")), nullptr);
    const QList<QQuickItem*> entries = AllNamed(QStringLiteral("WorkflowListItem"));
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(TextOf(entries[0]), QStringLiteral("Workflow 0"));
    const QList<QQuickItem*> chips = AllNamed(QStringLiteral("WorkflowSuggestedChip"));
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0]->isVisible());
    EXPECT_FALSE(chips[1]->isVisible());
    const QList<QQuickItem*> cards = AllNamed(QStringLiteral("WorkflowCard"));
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(TextOf(cards[1]), QStringLiteral("Scale it"));
    EXPECT_TRUE(cards[1]->property("checked").toBool());
    EXPECT_FALSE(cards[0]->property("checked").toBool());
    EXPECT_EQ(TextOf(Named(QStringLiteral("NodeTitleText"))), QStringLiteral("Scale it"));
    EXPECT_EQ(TextOf(Named(QStringLiteral("NodeKindText"))), QStringLiteral("Veldrin"));
    EXPECT_EQ(TextOf(Named(QStringLiteral("NodeStateText"))), QStringLiteral("Not run"));
    // Only the optional step has a switch.
    const QList<QQuickItem*> uses = AllNamed(QStringLiteral("WorkflowCardUse"));
    ASSERT_EQ(uses.size(), 3);
    EXPECT_FALSE(uses[0]->isVisible());
    EXPECT_TRUE(uses[1]->isVisible());
    EXPECT_FALSE(Shown(Named(QStringLiteral("ContinueButton"))));
    EXPECT_FALSE(Shown(Named(QStringLiteral("RunCancelButton"))));
}

TEST_F(WorkflowWindowTest, RunAllRunsToTheEndAndTheCardsFollow) {
    Open(m_parts.Setup());
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
    EXPECT_EQ(TextOf(Named(QStringLiteral("RunStatusText"))), QStringLiteral("Done. Open the result in the editor."));
    const QList<QQuickItem*> states = AllNamed(QStringLiteral("WorkflowCardState"));
    ASSERT_EQ(states.size(), 3);
    for (QQuickItem* state : states) {
        EXPECT_TRUE(TextOf(state).startsWith(QStringLiteral("Done · "))) << TextOf(state).toStdString();
    }
}

TEST_F(WorkflowWindowTest, APauseShowsItsAnswersAndContinueGoesOn) {
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    Open(std::move(setup));
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_model->Paused(); }));
    EXPECT_TRUE(Shown(Named(QStringLiteral("ContinueButton"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("StopHereButton"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("SkipStepButton"))));
    EXPECT_FALSE(Named(QStringLiteral("RunAllButton"))->isEnabled());
    EXPECT_FALSE(Named(QStringLiteral("WorkflowCloseButton"))->isEnabled());
    EXPECT_FALSE(Named(QStringLiteral("WorkflowList"))->isEnabled());
    EXPECT_TRUE(TextOf(Named(QStringLiteral("RunStatusText"))).startsWith(QStringLiteral("Paused before Scale it")));
    // The carousel follows the run: the step that ran is done, the paused one waits in the middle.
    EXPECT_TRUE(Shown(Named(QStringLiteral("RunCarousel"))));
    const QList<QQuickItem*> carousel = AllNamed(QStringLiteral("CarouselCard"));
    ASSERT_EQ(carousel.size(), 3);
    EXPECT_EQ(TextOf(carousel[1]), QStringLiteral("Scale it"));
    const QList<QQuickItem*> carouselStates = AllNamed(QStringLiteral("CarouselCardState"));
    ASSERT_EQ(carouselStates.size(), 3);
    EXPECT_TRUE(TextOf(carouselStates[0]).startsWith(QStringLiteral("Done · ")));
    EXPECT_EQ(TextOf(carouselStates[1]), QStringLiteral("Waiting"));
    Press(Named(QStringLiteral("ContinueButton")));
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
    EXPECT_EQ(m_model->Status(), QStringLiteral("Done. Open the result in the editor."));
    EXPECT_EQ(m_parts.Runs("scale"), 1);
}

TEST_F(WorkflowWindowTest, ClosingDuringAPauseEndsTheRunAndDeletesTheScratchFolder) {
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    QQuickWindow& window = Open(std::move(setup));
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_model->Paused(); }));
    window.close();
    EXPECT_TRUE(m_model->Disposed());
    EXPECT_TRUE(WaitFor([this] { return !std::filesystem::exists(m_parts.Scratch()); }));
    EXPECT_EQ(m_parts.Runs("scale"), 0);
}

TEST_F(WorkflowWindowTest, OneWindowAtATimeAndClosingLetsTheNextOpen) {
    QString status;
    WorkflowOpener opener(*qmlEngine(Window().contentItem()), m_parts.Services(),
                          [&](const QString& text, bool) { status = text; }, [] { return 1.25; });
    opener.SetOwner(&Window());
    ASSERT_TRUE(opener.Open(m_parts.Setup()));
    QQuickWindow* window = opener.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), QStringLiteral("Veldrin · Workflows"));
    EXPECT_EQ(window->transientParent(), &Window());
    EXPECT_EQ(window->property("uiScale").toDouble(), 1.25);
    EXPECT_FALSE(opener.Open(m_parts.Setup()));
    EXPECT_EQ(status, QStringLiteral("The workflow window is open: close it to open another target's."));

    QPointer<WorkflowViewModel> model = opener.Model();
    window->close();
    EXPECT_EQ(opener.Window(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return model.isNull(); })) << "the model goes with its window";
    EXPECT_FALSE(std::filesystem::exists(m_parts.Scratch()));
    std::filesystem::create_directories(m_parts.Scratch());
    EXPECT_TRUE(opener.Open(m_parts.Setup()));
}

} // namespace
} // namespace halvorn::app::testing
