/*
 * Drives the workflow window with simulated clicks over stub workflows and compares what its items
 * show with the state of the model. Some tests load the window's QML over a model the fixture
 * owns, others go through WorkflowOpener, which also holds the editor and the stitcher opened from
 * that window, and a few ask the main window. Runs and window building end asynchronously, so a
 * test acts, waits with WaitFor for a condition and then checks. The stub parts can hold a step,
 * count its runs and name the scratch folder. They supply the services, so windows and models have
 * to be gone before them.
 */
#include "WindowFixture.h"

#include "ClickPoint.h"

#include "colour/HaBlendOptions.h"
#include "colour/NarrowbandCombineOptions.h"
#include "common/NumberCulture.h"
#include "edit/CropOptions.h"
#include "edit/StarStretchOptions.h"
#include "mosaic/MosaicOptions.h"
#include "mosaic/MosaicStitch.h"
#include "mosaic/PanelLoading.h"
#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "process/GradientOptions.h"
#include "support/MosaicSky.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/editor/SharpenSettings.h"
#include "viewmodels/workflow/CountingWorkflow.h"
#include "viewmodels/workflow/PlannedReview.h"
#include "viewmodels/workflow/WorkflowViewModel.h"
#include "viewmodels/workflow/steps/BlendStep.h"
#include "viewmodels/workflow/steps/CropStep.h"
#include "viewmodels/mosaic/MosaicStitchSettings.h"
#include "window/EditorOpener.h"
#include "window/EditorWindowController.h"
#include "window/MosaicOpener.h"
#include "window/WorkflowOpener.h"
#include "workflow/graph/WorkPicture.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvorn::app::testing {
namespace {

using halvorn::testing::CountingWorkflow;

// The workflow window over a model of stub workflows, loaded from the program's module next to the main window.
class WorkflowWindowTest : public WindowFixture {
protected:
    // Closed before it goes, as the program's windows are.
    ~WorkflowWindowTest() override {
        // Closing takes the path a user's close takes, which disposes the model and ends a run
        // that waits at a pause. A window the test has closed already is left alone.
        if (m_window != nullptr && m_window->isVisible()) m_window->close();
    }
    QQuickWindow& Open(WorkflowSetup setup) {
        // Assigning here destroys the model of an earlier Open. A test that opens twice must
        // therefore reset m_window first, or the old window would stay bound to a deleted model.
        m_model = std::make_unique<WorkflowViewModel>(std::move(setup), m_parts.Services());
        QQmlComponent component(qmlEngine(Window().contentItem()),
                                QUrl(QStringLiteral("qrc:/Veldrin/qml/workflow/WorkflowWindow.qml")));
        // The model goes in as an initial property, so the window's bindings find it at their
        // first evaluation instead of starting on null.
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(m_model.get())}});
        EXPECT_NE(made, nullptr) << component.errorString().toStdString();
        m_window.reset(qobject_cast<QQuickWindow*>(made));
        m_window->show();
        // Clicks and grabs need a window that is on screen, so no test gets it earlier than this.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        return *m_window;
    }
    // Searches afresh at each call and gives null when nothing has the name. Items can be made or
    // replaced while a test runs, so waiting conditions call this inside the lambda and do not
    // keep an old pointer.
    QQuickItem* Named(const QString& name) const { return FindIn(m_window->contentItem(), name); }
    // Every item of that name in the window's item tree, in its order (delegates are items, not object children).
    QList<QQuickItem*> AllNamed(const QString& name) const {
        QList<QQuickItem*> found;
        // A lambda cannot name itself, so the recursion goes through a std::function captured by
        // reference. An item comes before its children, which gives the list the order that tests
        // rely on when they index it.
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == name) found.push_back(item);
            for (QQuickItem* child : item->childItems()) walk(child);
        };
        walk(m_window->contentItem());
        return found;
    }
    // The run bar's buttons act when pressed.
    void Press(QQuickItem* item) const {
        // A failed assertion leaves this helper but not the test that called it: the failure is
        // recorded and the test goes on.
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible() && item->isEnabled()) << item->objectName().toStdString();
        const QPoint centre = halvorn::testing::ClickPoint(*item);
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    // The chosen step's editor model that holds a value of that name, else the model itself.
    QObject* HolderOf(const char* name) const {
        // Both conditions count. Two editors may have a property of the same name, so the editor
        // must also be of the chosen step's kind. A name that no such editor has falls through to
        // the model, where setProperty would merely add a dynamic property.
        for (const auto& [kind, editor] : m_model->Editors().All()) {
            if (editor->metaObject()->indexOfProperty(name) >= 0 && kind == m_model->StepEditorKind())
                return editor;
        }
        return m_model.get();
    }
    // Null gives an empty text, so a missing item fails the comparison in the test and does not
    // crash it.
    static QString TextOf(const QQuickItem* item) { return item ? item->property("text").toString() : QString(); }
    // The program's opener of the workflow window, open over a workflow whose result is a flat sky.
    std::unique_ptr<WorkflowOpener> OpenerOverAResult() {
        // The status callback drops its text, and the last callback supplies the scale that the
        // window takes as its uiScale.
        auto opener = std::make_unique<WorkflowOpener>(
            *qmlEngine(Window().contentItem()), m_parts.Services(),
            EditorServices{m_parts.Services(), ViewModel().Saver(), ViewModel().Night()}, [](const QString&, bool) {},
            [] { return 1.0; });
        opener->SetOwner(&Window());
        WorkflowSetup setup = m_parts.Setup();
        // Replaces the stub's own work for the last step: one plane of 64 * 48 = 3072 values, all
        // 0.25. The vector's length has to match the width and height given after it.
        setup.Workflows[0]->Node("result").Run = [](NodeRun&, const StepOptions&) {
            return PictureMap{{"sky", WorkPicture::Of("sky", {std::vector<float>(64 * 48, 0.25f)}, 64, 48, false)}};
        };
        // EXPECT and not ASSERT, because an ASSERT can only be used in a function returning void.
        // The opener is therefore returned even after a failure, and callers that go on to use the
        // window should check it first.
        EXPECT_TRUE(opener->Open(std::move(setup)));
        EXPECT_TRUE(WaitFor([&] { return opener->Window() != nullptr; }));
        return opener;
    }
    // An item's visibility includes that of its parents, so an item inside a hidden panel does not
    // count as shown. It says nothing about scrolling: an item outside the viewport still counts.
    static bool Shown(const QQuickItem* item) { return item != nullptr && item->isVisible(); }

    // Members are destroyed in reverse order: the window first, then the model it is bound to,
    // then the parts whose services the model uses. Reordering these three lines would break that.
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
    // Both entries own a chip item, so it is the visibility that tells which workflow is
    // suggested.
    EXPECT_TRUE(chips[0]->isVisible());
    EXPECT_FALSE(chips[1]->isVisible());
    const QList<QQuickItem*> cards = AllNamed(QStringLiteral("WorkflowCard"));
    // A stub workflow has the steps load, scale and result, in that order. The window opens with
    // the middle one chosen, which is why the checks below look for "Scale it".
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
    // Nothing runs yet, so neither the answer to a pause nor the cancel button is offered.
    EXPECT_FALSE(Shown(Named(QStringLiteral("ContinueButton"))));
    EXPECT_FALSE(Shown(Named(QStringLiteral("RunCancelButton"))));
}

// The run bar says before the run which steps will be passed over for want of their programs, and not while the
// run goes; the end status names them.
TEST_F(WorkflowWindowTest, TheRunBarSaysWhichStepsTheRunWillSkip) {
    Open(m_parts.Setup());
    EXPECT_FALSE(Shown(Named(QStringLiteral("SkipsNoteText"))));
    // The window goes before the next Open replaces the model it is bound to.
    m_window.reset();
    WorkflowSetup setup = m_parts.Setup();
    // The stub services do not have this program, so naming it as the step's tool is enough to
    // make the run pass the step over.
    setup.Workflows[0]->Node("scale").Tool = "bxt";
    Open(std::move(setup));
    QQuickItem* note = Named(QStringLiteral("SkipsNoteText"));
    ASSERT_TRUE(Shown(note));
    EXPECT_EQ(TextOf(note), QStringLiteral("Run all will skip this step, its program is missing:\n\u2022 Scale it: bxt is not here"));
    // Holding the first step keeps the run busy for as long as the check needs. Without it the run
    // could be over before the note is looked at.
    m_parts.Hold("load");
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_parts.Started("load"); }));
    EXPECT_FALSE(Shown(note));
    // The run cannot finish until the held step is let go, so this has to come before the wait for
    // its end.
    m_parts.Release();
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
    EXPECT_EQ(TextOf(Named(QStringLiteral("RunStatusText"))),
              QStringLiteral("Done. Open the result in the editor. Skipped, its program missing: Scale it."));
}

// A run without pauses: one press takes all three steps to the end, after which the status line,
// the chosen step's thumbnail and the cards are checked.
TEST_F(WorkflowWindowTest, RunAllRunsToTheEndAndTheCardsFollow) {
    Open(m_parts.Setup());
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
    EXPECT_EQ(TextOf(Named(QStringLiteral("RunStatusText"))), QStringLiteral("Done. Open the result in the editor."));
    // The thumbnail may follow the end of the run by some events, so it is waited for and not
    // checked at once.
    EXPECT_TRUE(WaitFor([this] { return Shown(Named(QStringLiteral("NodeThumb"))); })) << "the chosen step's result shows";
    // Named returns the first match in the tree, which makes this one card's thumbnail. The loop
    // below covers the states of all three cards.
    EXPECT_TRUE(Named(QStringLiteral("WorkflowCardThumb"))->property("hasImage").toBool());
    const QList<QQuickItem*> states = AllNamed(QStringLiteral("WorkflowCardState"));
    ASSERT_EQ(states.size(), 3);
    for (QQuickItem* state : states) {
        EXPECT_TRUE(TextOf(state).startsWith(QStringLiteral("Done · "))) << TextOf(state).toStdString();
    }
}

TEST_F(WorkflowWindowTest, APauseShowsItsAnswersAndContinueGoesOn) {
    WorkflowSetup setup = m_parts.Setup();
    // The pause is part of the step's definition, so it is set before the setup is moved into the
    // model.
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    Open(std::move(setup));
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_model->Paused(); }));
    EXPECT_TRUE(Shown(Named(QStringLiteral("ContinueButton"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("StopHereButton"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("SkipStepButton"))));
    // A paused run still owns the window: starting another run, the close button and the choice of
    // another workflow stay off until the pause is answered.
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
    // The pause comes before the step's work, so Continue is what runs it. A count of 2 would mean
    // that the step had also run on the way to the pause.
    EXPECT_EQ(m_parts.Runs("scale"), 1);
}

// Closing is an answer to the pause as well: the run ends there and the waiting step does not run.
TEST_F(WorkflowWindowTest, ClosingDuringAPauseEndsTheRunAndDeletesTheScratchFolder) {
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    QQuickWindow& window = Open(std::move(setup));
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_model->Paused(); }));
    // This closes the window itself, which works during a pause although the window's own close
    // button is disabled then.
    window.close();
    EXPECT_TRUE(m_model->Disposed());
    // The model is disposed by the time close returns, but the folder may be deleted a little
    // later, so its end is waited for.
    EXPECT_TRUE(WaitFor([this] { return !std::filesystem::exists(m_parts.Scratch()); }));
    EXPECT_EQ(m_parts.Runs("scale"), 0);
}

// Takes the opener through a whole round: a request, two refused ones, a close and a new request.
// The refusals cover both stages, the window still being built and the window shown.
TEST_F(WorkflowWindowTest, OneWindowAtATimeAndClosingLetsTheNextOpen) {
    QString status;
    WorkflowOpener opener(*qmlEngine(Window().contentItem()), m_parts.Services(),
                          EditorServices{m_parts.Services(), ViewModel().Saver(), ViewModel().Night()},
                          [&](const QString& text, bool) { status = text; }, [] { return 1.25; });
    opener.SetOwner(&Window());
    int shown = 0;
    QObject::connect(&opener, &WorkflowOpener::WorkflowShown, [&] { ++shown; });
    ASSERT_TRUE(opener.Open(m_parts.Setup()));
    // The window is built between frames: the request returns before it is, and one opening at a time.
    EXPECT_EQ(opener.Window(), nullptr);
    // Window() is still null at this point, so the opener has to refuse on account of the opening
    // under way and not because a window exists.
    EXPECT_FALSE(opener.Open(m_parts.Setup()));
    EXPECT_EQ(status, QStringLiteral("The workflow window is open: close it to open another target's."));
    ASSERT_TRUE(WaitFor([&] { return opener.Window() != nullptr; }));
    EXPECT_EQ(shown, 1);
    QQuickWindow* window = opener.Window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Veldrin · Workflows"));
    EXPECT_EQ(window->transientParent(), &Window());
    // The scale comes from the opener's last callback. 1.25 differs from a plain 1, so a window
    // that ignored the callback would be noticed.
    EXPECT_EQ(window->property("uiScale").toDouble(), 1.25);
    EXPECT_FALSE(opener.Open(m_parts.Setup()));
    EXPECT_EQ(status, QStringLiteral("The workflow window is open: close it to open another target's."));

    // The pointer turns null when the model is deleted, which happens after close has returned.
    QPointer<WorkflowViewModel> model = opener.Model();
    window->close();
    // The opener lets go of its window within the close, although the window's model is deleted
    // only when events run.
    EXPECT_EQ(opener.Window(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return model.isNull(); })) << "the model goes with its window";
    EXPECT_FALSE(std::filesystem::exists(m_parts.Scratch()));
    // The first window's close deleted this folder. The next setup comes from the same parts and
    // uses the same path, so the folder is made again by hand.
    std::filesystem::create_directories(m_parts.Scratch());
    EXPECT_TRUE(opener.Open(m_parts.Setup()));
    EXPECT_TRUE(WaitFor([&] { return opener.Window() != nullptr; }));
}

// The window closed while its carousel's cards still slide to their places, again and again: no animation of a
// card outlives its window (a tick of one used to write to a card whose window was gone).
TEST_F(WorkflowWindowTest, ClosingWhileTheCarouselSlidesLeavesNoAnimationBehind) {
    WorkflowOpener opener(*qmlEngine(Window().contentItem()), m_parts.Services(),
                          EditorServices{m_parts.Services(), ViewModel().Saver(), ViewModel().Night()},
                          [](const QString&, bool) {}, [] { return 1.0; });
    opener.SetOwner(&Window());
    // Opens a window and starts a run that stops before the middle step. It returns as soon as the
    // run is paused, which is when the carousel's cards may still be moving.
    const auto openPaused = [&] {
        WorkflowSetup setup = m_parts.Setup();
        setup.Workflows[0]->Node("scale").PauseBefore = true;
        EXPECT_TRUE(opener.Open(std::move(setup)));
        EXPECT_TRUE(WaitFor([&] { return opener.Window() != nullptr; })) << "the window is built between frames";
        QQuickWindow* window = opener.Window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Press works on the fixture's own m_window, which is not set in this test, so the click
        // is sent to the opener's window here.
        QQuickItem* run = FindIn(window->contentItem(), QStringLiteral("RunAllButton"));
        const QPoint centre = halvorn::testing::ClickPoint(*run);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
        EXPECT_TRUE(WaitFor([&] { return opener.Model()->Paused(); }));
        return window;
    };
    for (int round = 0; round < 4; ++round) {
        // The pointer turns null when the window is deleted. The loop waits for that, so that the
        // next round starts with the old window really gone and not just hidden.
        QPointer<QQuickWindow> window = openPaused();
        window->close();
        ASSERT_TRUE(WaitFor([&] { return window.isNull(); })) << "round " << round;
        std::filesystem::create_directories(m_parts.Scratch());
    }
    // The cards of a last window slide to their places: the animations of the closed ones had their time.
    QQuickWindow* last = openPaused();
    QList<QQuickItem*> cards;
    // AllNamed walks the fixture's own window, so the cards of the opener's window are gathered
    // here in the same way.
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->objectName() == QStringLiteral("CarouselCard")) cards.push_back(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(last->contentItem());
    ASSERT_EQ(cards.size(), 3);
    for (QQuickItem* card : cards) {
        EXPECT_TRUE(halvorn::testing::StandsStill(*card));
    }
    last->close();
}

// One click on the result's button runs what is left, opens the editor over the result and ties
// the editor's life to the workflow window.
TEST_F(WorkflowWindowTest, OpenInTheEditorRunsTheWorkflowAndOpensOneEditorThatClosesWithTheWindow) {
    const auto held = OpenerOverAResult();
    WorkflowOpener& opener = *held;
    ASSERT_NE(opener.Window(), nullptr);
    QQuickWindow* window = opener.Window();
    WorkflowViewModel* model = opener.Model();
    QQuickItem* button = FindIn(window->contentItem(), QStringLiteral("OpenEditorButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(TextOf(button), QStringLiteral("Open in the editor"));
    EXPECT_FALSE(button->isEnabled()) << "the steps before the result have not run";
    // After this load and scale are done and just the result is left, which is the state that
    // switches the button on. The click further down runs that last step itself.
    model->Run("scale", false);
    ASSERT_TRUE(WaitFor([&] { return !model->Busy(); }));
    ASSERT_TRUE(button->isEnabled()) << "only the result itself is left to run";

    const QPoint centre = halvorn::testing::ClickPoint(*button);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
    // Both conditions are needed: the editor's window can exist while the model still counts as
    // opening it, and the status text is checked right after.
    ASSERT_TRUE(WaitFor([&] { return opener.Editor().Window() != nullptr && !model->OpeningEditor(); }))
        << model->Status().toStdString();
    EXPECT_EQ(model->Status(), QStringLiteral("The result is open in the editor."));
    EXPECT_TRUE(model->ResultReady());
    QQuickWindow* editor = opener.Editor().Window();
    // As a transient child, the editor belongs to the workflow window and not to the main window
    // that owns the opener.
    EXPECT_EQ(editor->transientParent(), window) << "the editor belongs to the workflow window";
    EXPECT_EQ(opener.Editor().Controller()->Model()->Title(), QStringLiteral("M 31 · Workflow 0"));

    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, centre);
    // Lets the second click be handled before the check. Without this the pointer would be the
    // same merely because nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(opener.Editor().Window(), editor) << "a second click only brings it forward";

    // The editor's model renders on this test's services: it must be gone before they are.
    const QPointer<QQuickWindow> editorWindow = editor;
    const QPointer<EditorWindowController> controller = opener.Editor().Controller();
    window->close();
    // The opener has forgotten the editor when close returns; the window and its controller are
    // deleted in later events, as the next line waits to see.
    EXPECT_EQ(opener.Editor().Window(), nullptr) << "the editor closes with its workflow window";
    EXPECT_TRUE(WaitFor([&] { return editorWindow.isNull() && controller.isNull(); }));
}

// The save-project question the editor asks on closing with unsaved changes, when it shows.
QQuickWindow* ClosingQuestion() {
    // The question is a window of its own and not an item in the editor, so it is looked for among
    // the application's top-level windows. One that exists but is hidden does not count as asking.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("SaveProjectDialog") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

// Closes the workflow window twice over an editor with an unsaved edit. The first question is
// cancelled and both windows stay; the second is answered with discard and both go.
TEST_F(WorkflowWindowTest, TheWindowDoesNotCloseUnderAnEditorThatAsksAboutUnsavedChanges) {
    const halvorn::testing::TempDir home;
    // HOME names the temporary folder while this test runs. The folder is declared first, so it is
    // removed only after the variable's guard has gone.
    const halvorn::testing::ScopedVariable homeVariable("HOME", home.Path().string());
    const auto held = OpenerOverAResult();
    WorkflowOpener& opener = *held;
    ASSERT_NE(opener.Window(), nullptr);
    // The windows are deleted before the test ends, so both are held through pointers that turn
    // null then.
    const QPointer<QQuickWindow> window = opener.Window();
    WorkflowViewModel* model = opener.Model();
    model->Run("scale", false);
    ASSERT_TRUE(WaitFor([&] { return !model->Busy(); }));
    QQuickItem* button = FindIn(window->contentItem(), QStringLiteral("OpenEditorButton"));
    ASSERT_NE(button, nullptr);
    const QPoint centre = halvorn::testing::ClickPoint(*button);
    QTest::mouseClick(window.data(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(WaitFor([&] { return opener.Editor().Window() != nullptr && !model->OpeningEditor(); }))
        << model->Status().toStdString();
    const QPointer<QQuickWindow> editor = opener.Editor().Window();
    // Recording a step in the editor's history is what makes it count as changed. Without it the
    // editor would close unasked and the test would wait for a question that does not come.
    opener.Editor().Controller()->Model()->Record(QStringLiteral("Tool 1"), std::nullopt);

    window->close();
    ASSERT_TRUE(WaitFor([] { return ClosingQuestion() != nullptr; }));
    EXPECT_TRUE(window->isVisible()) << "the workflow window waits for the editor's answer";
    EXPECT_EQ(opener.Editor().Window(), editor);
    // Cancel keeps both open, and a later close of the editor alone leaves the workflow window be.
    QQuickWindow* question = ClosingQuestion();
    // The button's signal is invoked directly, so the answer does not depend on where the dialog
    // stands or whether it has been drawn.
    ASSERT_TRUE(QMetaObject::invokeMethod(FindIn(question->contentItem(), "SaveProjectCancelButton"), "clicked"));
    ASSERT_TRUE(WaitFor([] { return ClosingQuestion() == nullptr; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(opener.Editor().Window(), nullptr);

    // A cancelled close leaves nothing decided: closing again asks again.
    window->close();
    ASSERT_TRUE(WaitFor([] { return ClosingQuestion() != nullptr; }));
    question = ClosingQuestion();
    ASSERT_TRUE(QMetaObject::invokeMethod(FindIn(question->contentItem(), "SaveProjectDiscardButton"), "clicked"));
    // The discard is given to the editor's question, yet the workflow window goes too, so its
    // pending close is carried on without a third call to close.
    EXPECT_TRUE(WaitFor([&] { return opener.Window() == nullptr; })) << "the answer closes the editor, then the window";
    EXPECT_TRUE(WaitFor([&] { return editor.isNull() && window.isNull(); }));
}

// The counting workflow with a sharpening, a gradient, a noise reduction and a crop step taking its stack.
WorkflowSetup WithEditorSteps(CountingWorkflow& parts) {
    WorkflowSetup setup = parts.Setup();
    Workflow& flow = *setup.Workflows[0];
    const NumberCulture& culture = NumberCulture::Invariant();
    // The added steps have their input from load, side by side with scale and not after it. They
    // are optional, which is what gives them the switch that the option tests look for.
    const auto step = [&flow](const std::string& id, NodeKind kind, StepOptions options, const char* tool) {
        WorkNode node;
        node.Id = id;
        node.Title = id;
        node.Kind = kind;
        node.Optional = true;
        node.Options = std::move(options);
        // A process step needs no program, so its tool stays unset. Steps made with a null tool
        // take this path.
        if (tool) node.Tool = tool;
        node.SetInput("in", Edge{.From = "load", .Port = "main"});
        // Inserted before the last node, so the result stays at the end of the list however many
        // steps are added.
        flow.Nodes.insert(flow.Nodes.end() - 1, std::move(node));
    };
    step("blur", NodeKind::Tool, StepOptions::Of(BlurOptions{}, culture), "bxt");
    step("grad", NodeKind::Process, StepOptions::Of(GradientOptions{}, culture), nullptr);
    step("nxt", NodeKind::Tool, StepOptions::Of(DenoiseOptions::PanelDefaults(), culture), "nxt");
    step("crop", NodeKind::Process, StepOptions::Of(CropOptions{}), nullptr);
    // The review and the pause belong to the crop step alone, so they are set here and not in the
    // lambda that all four steps share.
    flow.Node("crop").Review = "crop";
    flow.Node("crop").PauseBefore = true;
    return setup;
}

TEST_F(WorkflowWindowTest, AMainWindowRequestWithoutATargetOpensNothingAndSaysWhy) {
    // Nothing has been selected in the main window, so the request has no target to work on. It
    // must end in an error status and leave the opener without a window.
    Controller().OpenWorkflows();
    EXPECT_EQ(Workflow().Window(), nullptr);
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Select a frame of the target first."));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    ASSERT_NE(Item(QStringLiteral("WorkflowButton")), nullptr);
    // The button is present but hidden, which is why its existence is checked separately one line
    // above.
    EXPECT_FALSE(Item(QStringLiteral("WorkflowButton"))->isVisible()) << "no target offers workflows";
}

TEST_F(WorkflowWindowTest, TheStepsOptionsShowTheirEditorAndTheSwitches) {
    Open(WithEditorSteps(m_parts));
    const struct {
        const char* Step;
        const char* Shown;
    } cases[] = {{"blur", "BlurStarsSlider"},
                 {"grad", "GradientMethodBox"},
                 {"nxt", "DenoisePanel"},
                 {"crop", "CropSummaryText"}};
    // One telling item for each of the four editors. For a chosen step its own must be shown and
    // the other three not, which catches an editor left over from the step before.
    const char* all[] = {"BlurStarsSlider", "GradientMethodBox", "DenoisePanel", "CropSummaryText"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        m_model->SetSelectedNodeIdText(QString::fromLatin1(c.Step));
        EXPECT_TRUE(WaitFor([&] { return Shown(Named(QString::fromLatin1(c.Shown))); }));
        for (const char* name : all) {
            // One side is made a std::string so that the texts are compared; two char pointers
            // would compare addresses.
            EXPECT_EQ(Shown(Named(QString::fromLatin1(name))), std::string(name) == c.Shown) << name;
        }
        EXPECT_TRUE(Shown(Named(QStringLiteral("UseStepCheck"))));
    }
    // The loop ended on the crop step, so these checks are about that step, with its pause and its
    // review.
    EXPECT_TRUE(Shown(Named(QStringLiteral("PauseHereCheck"))));
    EXPECT_GT(Named(QStringLiteral("WorkflowGraph"))->width(), 400) << "the graph keeps the room between the columns";
    EXPECT_EQ(TextOf(Named(QStringLiteral("CropSummaryText"))), QStringLiteral("Auto-trim dark stacking borders"));
    EXPECT_TRUE(Shown(Named(QStringLiteral("SetCropButton"))));
    // The result step is not optional and offers no pause, so both boxes go.
    m_model->SetSelectedNodeIdText(QStringLiteral("result"));
    EXPECT_TRUE(WaitFor([this] { return !Shown(Named(QStringLiteral("UseStepCheck"))); }));
    EXPECT_FALSE(Shown(Named(QStringLiteral("PauseHereCheck"))));
    Press(Named(QStringLiteral("FastModeButton")));
    // Fast mode acts on the whole workflow: the blur step is switched off although the result is
    // the chosen step.
    EXPECT_FALSE(m_model->SelectedItem()->Flow().Node("blur").Enabled);
}

// The crop step's card at the window's first size and at its smallest: each row's label shows its whole text,
// keeps clear of the control beside it, and every control keeps inside the panel (the turns wrap instead).
TEST_F(WorkflowWindowTest, TheCropCardsRowsKeepClearOfTheirLabelsAndInsideThePanel) {
    QQuickWindow& window = Open(WithEditorSteps(m_parts));
    m_model->SetSelectedNodeIdText(QStringLiteral("crop"));
    ASSERT_TRUE(WaitFor([this] { return Shown(Named(QStringLiteral("CropSummaryText"))); }));
    m_model->Crop().SetCropRotation(-123.4); // the widest angle text
    // Scene coordinates make the edges of items with different parents comparable.
    const auto area = [](const QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    // Both sizes are read when the list is built, before the first round resizes the window.
    for (const QSize size : {window.size(), QSize(window.minimumWidth(), window.minimumHeight())}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        const QQuickItem* panel = Named(QStringLiteral("StepPanel"));
        // The window's size and the layout inside it do not change in the same moment, so the wait
        // ends only when the content has the new width and the panel fits inside it.
        ASSERT_TRUE(WaitFor([&] {
            (void)window.grabWindow(); // a drawn frame: the card is laid out at the panel's width
            return window.contentItem()->width() == size.width() && area(panel).right() <= size.width();
        }));
        const QQuickItem* scroll = Named(QStringLiteral("StepSettingsScroll"));
        ASSERT_NE(scroll, nullptr);
        const double right = area(scroll).right();
        // Pairs from left to right. The rotation row has three parts, so its slider appears twice:
        // as the control beside the label and as the left neighbour of the value.
        const std::pair<const char*, const char*> rows[] = {{"CropAspectLabel", "CropAspectBox"},
                                                            {"CropRotationLabel", "CropRotationSlider"},
                                                            {"CropRotationSlider", "CropRotationValue"},
                                                            {"CropQuickTurnLabel", "CropQuickTurns"}};
        for (const auto& [label, control] : rows) {
            const QQuickItem* left = Named(QString::fromLatin1(label));
            const QQuickItem* beside = Named(QString::fromLatin1(control));
            ASSERT_TRUE(Shown(left) && Shown(beside)) << label << ", " << control;
            // Half a pixel is allowed because layouts can put items at fractional positions.
            EXPECT_LE(area(left).right(), area(beside).left() + 0.5) << label << " and " << control << " overlap";
            // The implicit width is the room the whole text asks for. A narrower label would be
            // cut or wrapped.
            EXPECT_GE(left->width() + 0.5, left->implicitWidth()) << label << " shows its whole text";
        }
        for (const char* name : {"CropAspectBox", "CropRotationValue", "CropTurnLeftButton", "CropTurnRightButton",
                                 "CropTurn180Button", "CropZeroButton", "CropSummaryText", "SetCropButton"}) {
            const QQuickItem* item = Named(QString::fromLatin1(name));
            ASSERT_TRUE(Shown(item)) << name;
            EXPECT_LE(area(item).right(), right + 0.5) << name << " keeps inside the panel";
        }
        EXPECT_EQ(TextOf(Named(QStringLiteral("CropRotationValue"))), QStringLiteral("-123.4°"));
    }
}

// Moves three sliders off their values through the model, double-clicks them and expects the
// step's first value again. The noise panel's strength follows the same path with its own model.
TEST_F(WorkflowWindowTest, ADoubleClickOnASliderGoesBackToTheRecipesValue) {
    Open(WithEditorSteps(m_parts));
    const struct {
        const char* Step;
        const char* Slider;
        const char* Property;
        // For the blur step, for example, the value is moved to 0.2 and must come back as 0.5.
        double Moved, Reset;
    } cases[] = {{"blur", "BlurStarsSlider", "BlurStars", 0.2, 0.5},
                 {"grad", "GradientDegreeSlider", "GradientDegree", 4, 2},
                 {"crop", "CropRotationSlider", "CropRotation", 30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Slider);
        m_model->SetSelectedNodeIdText(QString::fromLatin1(c.Step));
        // Looked up after the step is chosen, since the holder depends on the kind of editor the
        // chosen step uses.
        QObject* const holder = HolderOf(c.Property);
        holder->setProperty(c.Property, c.Moved);
        ASSERT_TRUE(WaitFor([&] { return Shown(Named(QString::fromLatin1(c.Slider))); }));
        QQuickItem* slider = Named(QString::fromLatin1(c.Slider));
        const QPoint centre = halvorn::testing::ClickPoint(*slider);
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        // Values that pass through a slider are compared with a small tolerance and not for
        // equality.
        EXPECT_TRUE(WaitFor([&] { return std::abs(holder->property(c.Property).toDouble() - c.Reset) < 1e-9; }))
            << holder->property(c.Property).toDouble();
    }
    // The reset must reach the options stored in the workflow, not just the editor's model that
    // the slider shows.
    EXPECT_DOUBLE_EQ(m_model->SelectedItem()->Flow().Node("blur").Options.As<BlurOptions>()->SharpenStars, 0.5);
    // The noise panel's sliders go back to the step's first options.
    m_model->SetSelectedNodeIdText(QStringLiteral("nxt"));
    m_model->Denoise().SetStrength(0.9);
    m_model->Denoise().SetSeparateColor(false);
    m_model->Denoise().SetSeparateFrequency(false);
    ASSERT_TRUE(WaitFor([this] { return Shown(Named(QStringLiteral("DenoiseStrengthSlider"))); }));
    QQuickItem* strength = Named(QStringLiteral("DenoiseStrengthSlider"));
    const QPoint centre = halvorn::testing::ClickPoint(*strength);
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    // 0.4 is the strength the step started with, out of the panel defaults given to it in
    // WithEditorSteps. The 0.9 set above must be gone.
    EXPECT_TRUE(WaitFor([&] { return std::abs(m_model->Denoise().Strength() - 0.4) < 1e-9; }));
}

// The counting workflow with the two blends (one also taking an OIII picture), the HOO and SHO tunings and a star
// stretch, each taking its stack.
WorkflowSetup WithNarrowbandSteps(CountingWorkflow& parts) {
    WorkflowSetup setup = parts.Setup();
    Workflow& flow = *setup.Workflows[0];
    const NumberCulture& culture = NumberCulture::Invariant();
    const auto step = [&flow](const std::string& id, const std::string& title, StepOptions options) {
        WorkNode node;
        node.Id = id;
        node.Title = title;
        node.Kind = NodeKind::Process;
        node.Options = std::move(options);
        node.SetInput("in", Edge{.From = "load", .Port = "main"});
        // As with the other added steps, the result stays the last node.
        flow.Nodes.insert(flow.Nodes.end() - 1, std::move(node));
    };
    step("blend", "Blend Ha into the picture", StepOptions::Of(HaBlendOptions{}, culture));
    step("dual", "Blend Ha and OIII into the picture", StepOptions::Of(HaBlendOptions{}, culture));
    // This second blend has the same options as the first; the extra input is the difference that
    // matters, as the slider for it has something to act on here only.
    flow.Node("dual").SetInput("oiii", Edge{.From = "load", .Port = "main"});
    step("hoo", "Tune Ha and OIII", StepOptions::Of(NarrowbandCombineOptions{}, culture));
    // This step and the one before share their options type and their input and differ here in id
    // and title alone, yet their editors must show different rows. Changing these texts can
    // therefore change what the test sees.
    step("sho", "Tune Ha, OIII and SII", StepOptions::Of(NarrowbandCombineOptions{}, culture));
    step("stars", "Stretch and saturate stars",
         StepOptions::Of(StarStretchOptions{.Brightness = 0.15, .Saturation = 1.2, .ColorKeep = 0.65,
                                            .CoreSoftness = 0.65, .Strength = 1.0}));
    step("stitch", "Stitch the mosaic", StepOptions::Of(MosaicOptions{}, culture));
    return setup;
}

// Goes through six steps and checks for each which rows its editor shows, then looks at values, a
// reset and a stored value outside a slider's range. The order matters, as later parts build on
// the step chosen last.
TEST_F(WorkflowWindowTest, TheNarrowbandEditorsShowTheRowsTheirStepUses) {
    Open(WithNarrowbandSteps(m_parts));
    const struct {
        const char* Step;
        std::vector<const char*> Shown;
        std::vector<const char*> Hidden;
    } cases[] = {{"blend", {"BlendRedSlider", "BlendBalmerSlider"}, {"BlendOiiiSlider", "GainHaSlider"}},
                 {"dual", {"BlendOiiiSlider"}, {"StarBrightnessSlider"}},
                 {"hoo", {"GainHaSlider", "SmoothHaSlider"}, {"GainSiiSlider", "SmoothSiiSlider", "BlendRedSlider"}},
                 {"sho", {"GainSiiSlider", "SmoothSiiSlider", "ChromaSmoothSlider"}, {}},
                 {"stars", {"StarBrightnessSlider", "StarHaloMagentaSlider"}, {"GainHaSlider"}},
                 {"stitch", {"ProjectionIndexBox", "ScaleIndexBox", "FeatherPercentSlider", "GradientMethodBox",
                             "GradientDegreeSlider", "GradientLocalCheck"},
                  {"GradientSmoothingSlider", "StarBrightnessSlider"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Step);
        m_model->SetSelectedNodeIdText(QString::fromLatin1(c.Step));
        // Waits for the expected rows first. The hidden ones can be checked only after that, since
        // rows of the step before may still be there until the editor has changed.
        EXPECT_TRUE(WaitFor([&] {
            return std::all_of(std::begin(c.Shown), std::end(c.Shown),
                               [&](const char* name) { return Shown(Named(QString::fromLatin1(name))); });
        }));
        (void)m_window->grabWindow(); // a drawn frame: the step's editor is laid out at its width
        for (const char* name : c.Shown) EXPECT_TRUE(Shown(Named(QString::fromLatin1(name)))) << name;
        for (const char* name : c.Hidden) EXPECT_FALSE(Shown(Named(QString::fromLatin1(name)))) << name;
        // The step's long rows keep to the panel, inside the window.
        QQuickItem* panel = Named(QStringLiteral("StepPanel"));
        // The panel's right edge in the window's coordinates. It must lie inside the window, and
        // no expected row may reach past it.
        const double right = panel->mapToScene(QPointF(panel->width(), 0)).x();
        EXPECT_LE(right, m_window->contentItem()->width() + 0.5);
        for (const char* name : c.Shown) {
            QQuickItem* row = Named(QString::fromLatin1(name));
            EXPECT_LE(halvorn::testing::ClickPoint(*row, QPointF(row->width(), 0)).x(), right + 0.5) << name;
        }
    }
    // Choosing a step fills its editor with values, and none of that may count as an edit. A write
    // here would change a workflow that was merely looked at.
    EXPECT_EQ(m_model->Writes(), 0);
    // The stitch step was chosen last.
    EXPECT_EQ(TextOf(Named(QStringLiteral("FeatherPercentValue"))), QStringLiteral("18%"));
    EXPECT_EQ(TextOf(Named(QStringLiteral("EdgeCropPercentValue"))), QStringLiteral("2.5%"));
    // The gradient rows in the stitch editor serve the flattening of the panels, so they go when
    // that is switched off.
    m_model->Editors().MosaicStitch->SetFlattenPanelsFirst(false);
    EXPECT_TRUE(WaitFor([this] { return !Shown(Named(QStringLiteral("GradientMethodBox"))); }));
    m_model->SetSelectedNodeIdText(QStringLiteral("blend"));
    // The three values are those of freshly made blend options: 0.85, 1.8 and 8 %. The wait is for
    // the editor to follow the choice of the step.
    EXPECT_TRUE(WaitFor([this] { return TextOf(Named(QStringLiteral("BlendRedValue"))) == QStringLiteral("0.85"); }))
        << TextOf(Named(QStringLiteral("BlendRedValue"))).toStdString();
    EXPECT_EQ(TextOf(Named(QStringLiteral("BlendThresholdValue"))), QStringLiteral("1.8"));
    EXPECT_EQ(TextOf(Named(QStringLiteral("BlendBalmerValue"))), QStringLiteral("8 %"));

    // Moved off 1.8 first, so that the double-click has something to undo. The text is waited for,
    // which shows that the slider has followed the model.
    m_model->Editors().Blend->SetBlendThreshold(3.2);
    ASSERT_TRUE(WaitFor([this] { return TextOf(Named(QStringLiteral("BlendThresholdValue"))) == QStringLiteral("3.2"); }));
    QQuickItem* slider = Named(QStringLiteral("BlendThresholdSlider"));
    ASSERT_TRUE(Shown(slider));
    const QPoint centre = halvorn::testing::ClickPoint(*slider);
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    const BlendStep& blend = *m_model->Editors().Blend;
    EXPECT_TRUE(WaitFor([&] { return std::abs(blend.BlendThreshold() - 1.8) < 1e-9; })) << blend.BlendThreshold();
    // The stored options must be back too, and not just the number in the editor.
    EXPECT_DOUBLE_EQ(m_model->SelectedItem()->Flow().Node("blend").Options.As<HaBlendOptions>()->Threshold, 1.8);

    // A stored value beyond the slider shows its own number; showing it writes nothing back.
    m_model->SelectedItem()->Flow().Node("sho").Options =
        StepOptions::Of(NarrowbandCombineOptions{.GainHa = 9}, NumberCulture::Invariant());
    // Counted here and not from zero, since the threshold's change and reset above may have added
    // writes of their own.
    const int writes = m_model->Writes();
    m_model->SetSelectedNodeIdText(QStringLiteral("sho"));
    EXPECT_TRUE(WaitFor([this] { return TextOf(Named(QStringLiteral("GainHaValue"))) == QStringLiteral("9.00"); }))
        << TextOf(Named(QStringLiteral("GainHaValue"))).toStdString();
    EXPECT_EQ(m_model->Writes(), writes);
    // The stored gain is still 9: it has not been pulled back to the end of the slider's range.
    EXPECT_DOUBLE_EQ(m_model->SelectedItem()->Flow().Node("sho").Options.As<NarrowbandCombineOptions>()->GainHa, 9);
}

TEST_F(WorkflowWindowTest, TheSettingsFileButtonsWorkWhileIdle) {
    Open(m_parts.Setup());
    // No run is going, so saving and loading settings must both be on offer.
    for (const char* name : {"SaveSettingsButton", "LoadSettingsButton"}) {
        QQuickItem* button = Named(QString::fromLatin1(name));
        EXPECT_TRUE(Shown(button) && button->isEnabled()) << name;
    }
    EXPECT_EQ(TextOf(Named(QStringLiteral("SaveSettingsButton"))), QStringLiteral("Save…"));
}

// Takes one review through its stages: planned at the pause, stale after a change of an option,
// switched to the picture before the step, and gone after Continue.
TEST_F(WorkflowWindowTest, APauseWithAReviewShowsThePaneInPlaceOfTheGraph) {
    halvorn::testing::ReviewPlan plan;
    // The preview does not follow the options by itself in this plan, which is why the update
    // button is expected and a change has to mark the picture as stale.
    plan.Live = false;
    WorkflowSetup setup = m_parts.Setup();
    WorkNode& scale = setup.Workflows[0]->Node("scale");
    // The step gets blur options so that the blur editor belongs to it; the change made through
    // that editor later must reach the step under review.
    scale.Options = StepOptions::Of(BlurOptions{}, NumberCulture::Invariant());
    // The pane needs both settings: the review says what to show, and the pause gives the moment
    // to show it.
    scale.Review = "tool";
    scale.PauseBefore = true;
    // The lambda holds the plan by reference, so it may be called only while this test's body
    // runs.
    setup.OpenReview = [&plan](const std::string&, const std::optional<std::string>&, const PictureMap&,
                               std::stop_token) -> std::unique_ptr<ReviewSession> {
        return std::make_unique<halvorn::testing::PlannedReview>(plan);
    };
    Open(std::move(setup));
    EXPECT_FALSE(Shown(Named(QStringLiteral("ReviewPane"))));
    Press(Named(QStringLiteral("RunAllButton")));
    // The pause begins before the review's picture is ready, so the wait covers both. Otherwise
    // the busy card could still be up in the checks below.
    ASSERT_TRUE(WaitFor([this] { return m_model->Paused() && !m_model->ReviewWorking(); }));
    EXPECT_TRUE(WaitFor([this] { return Shown(Named(QStringLiteral("ReviewPane"))); }));
    EXPECT_FALSE(Shown(Named(QStringLiteral("WorkflowGraph"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("ReviewCanvas"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("ReviewAfterBadge"))));
    EXPECT_FALSE(Shown(Named(QStringLiteral("ReviewBusyCard"))));
    EXPECT_TRUE(Shown(Named(QStringLiteral("UpdatePreviewButton"))));
    EXPECT_EQ(TextOf(Named(QStringLiteral("ReviewNoteText"))), QStringLiteral("Planned review"));
    // The shown picture was made with the old value, so the pane must say that it no longer fits
    // the settings.
    m_model->Editors().Blur->SetBlurStars(0.2);
    EXPECT_TRUE(WaitFor([this] { return Shown(Named(QStringLiteral("ReviewStaleText"))); }));
    Named(QStringLiteral("ShowBeforeToggle"))->setProperty("checked", true);
    // Setting the checked property from code does not emit toggled, which Qt Quick keeps for a
    // user's action, so the signal is sent by hand.
    QMetaObject::invokeMethod(Named(QStringLiteral("ShowBeforeToggle")), "toggled");
    EXPECT_TRUE(WaitFor([this] { return Shown(Named(QStringLiteral("ReviewBeforeBadge"))); }));
    Press(Named(QStringLiteral("ContinueButton")));
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
    EXPECT_TRUE(WaitFor([this] { return !Shown(Named(QStringLiteral("ReviewPane"))); }));
    // The pane had taken the graph's place, and the graph must come back once the run has ended.
    EXPECT_TRUE(Shown(Named(QStringLiteral("WorkflowGraph"))));
}

// A stitched step offers its fine-tune: the button opens the workflow window's own stitcher over the step's mosaic,
// and closing the workflow window closes it, the mosaic handed back first.
TEST_F(WorkflowWindowTest, TheStitchStepsFineTuneButtonOpensTheStitcherOverItsMosaic) {
    // Built here and not through OpenerOverAResult, since the setup needs an extra step before the
    // window opens.
    auto opener = std::make_unique<WorkflowOpener>(
        *qmlEngine(Window().contentItem()), m_parts.Services(),
        EditorServices{m_parts.Services(), ViewModel().Saver(), ViewModel().Night()}, [](const QString&, bool) {},
        [] { return 1.0; });
    opener->SetOwner(&Window());
    WorkflowSetup setup = m_parts.Setup();
    // Inside the fixture the bare name Workflow finds the accessor method of that name, so the
    // type has to be written with its namespace.
    halvorn::Workflow& flow = *setup.Workflows[0];
    halvorn::testing::TempDir panels;
    const halvorn::testing::MosaicSky sky;
    // Two panels cut from one generated sky. The first starts at 0; the second starts at SkyWidth
    // - PanelWidth, so its right edge falls on the sky's right edge.
    const std::vector<std::shared_ptr<MosaicPanel>> loaded{
        MosaicStitcher::LoadPanelFromFile(sky.Panel(panels, "a.fits", 0, 0, 0, 1), {}, {}, std::nullopt),
        MosaicStitcher::LoadPanelFromFile(
            sky.Panel(panels, "b.fits", halvorn::testing::SkyWidth - halvorn::testing::PanelWidth, 0, 0, 2), {}, {},
            std::nullopt)};
    auto result = std::make_shared<MosaicResult>(MosaicStitcher::Stitch(loaded, {}, {}, {}, {}, nullptr, nullptr));
    WorkNode node;
    node.Id = "stitch";
    node.Title = "Stitch the mosaic";
    node.Kind = NodeKind::Process;
    node.Options = StepOptions::Of(MosaicOptions{}, NumberCulture::Invariant());
    node.SetInput("in", Edge{.From = "load", .Port = "main"});
    auto picture = WorkPicture::Of("mosaic", result->Planes, result->Width, result->Height, false);
    // The picture carries the mosaic it was made from, since the planes alone do not hold the
    // panels that fine-tuning works on.
    picture->KeepMosaic(result);
    // The output is put in place beforehand, so the step has its mosaic without a run.
    node.Outputs = PictureMap{{"main", picture}};
    flow.Nodes.insert(flow.Nodes.end() - 1, std::move(node));
    ASSERT_TRUE(opener->Open(std::move(setup)));
    ASSERT_TRUE(WaitFor([&] { return opener->Window() != nullptr; }));
    WorkflowViewModel& model = *opener->Model();
    // Looked up at each use, since the step's panel can be made again when another step is chosen.
    // Null is fine here, as Shown takes it.
    const auto fineTune = [&] { return FindIn(opener->Window()->contentItem(), QStringLiteral("FineTuneButton")); };
    model.SetSelectedNodeIdText(QStringLiteral("scale"));
    // Gives the button the chance to appear, so that its absence means something.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Shown(fineTune())) << "no mosaic in that step";
    model.SetSelectedNodeIdText(QStringLiteral("stitch"));
    ASSERT_TRUE(WaitFor([&] { return Shown(fineTune()); }));
    QQuickItem* button = fineTune();
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Fine-tune panels in real time…"));
    const QPoint centre = halvorn::testing::ClickPoint(*button);
    QTest::mousePress(opener->Window(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(opener->Window(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_TRUE(WaitFor([&] { return opener->FineTune().IsOpen(); }));
    QQuickWindow* stitcher = opener->FineTune().Window();
    EXPECT_EQ(stitcher->title(), QStringLiteral("Veldrin · Mosaic Stitcher"));
    EXPECT_EQ(stitcher->transientParent(), opener->Window());
    EXPECT_EQ(opener->FineTune().Model()->Mode(), QStringLiteral("fine-tune"));
    EXPECT_TRUE(FindIn(stitcher->contentItem(), QStringLiteral("ApplyToWorkflowButton"))->isVisible());

    // The stitcher prepares its preview on the pool first; a close meanwhile cancels that and hands nothing back.
    ASSERT_TRUE(WaitFor([&] { return !opener->FineTune().Model()->Busy(); }));
    // Taken just before the close, so that the difference is the hand-back alone. The model is a
    // plain reference and may be used after the close only until events run, which is why the
    // revision is compared before the next wait.
    const int revision = model.SelectedItem()->Flow().Node("stitch").Revision;
    opener->Window()->close();
    // The close ran the hand-back before the workflow's model went (it goes once the events run).
    EXPECT_EQ(model.SelectedItem()->Flow().Node("stitch").Revision, revision + 1);
    EXPECT_FALSE(opener->FineTune().IsOpen());
    ASSERT_TRUE(WaitFor([&] { return opener->Window() == nullptr; }));
}

// Over the graph: the chosen workflow's title and what the cards' colours say; "Save…" proposes the title as the
// file's name.
TEST_F(WorkflowWindowTest, TheHeaderNamesTheChosenWorkflowAndExplainsTheColours) {
    Open(m_parts.Setup(2));
    EXPECT_EQ(TextOf(Named(QStringLiteral("WorkflowHeaderTitle"))), QStringLiteral("Workflow 0"));
    EXPECT_TRUE(Shown(Named(QStringLiteral("WorkflowLegendText"))));
    EXPECT_EQ(TextOf(Named(QStringLiteral("WorkflowLegendText"))),
              QStringLiteral("Click a step for its settings. Blue: from your frames · purple: RC-Astro, StarNet2, "
                             "DeepSNR · teal: Veldrin · green: the editor."));
    const QList<QQuickItem*> entries = AllNamed(QStringLiteral("WorkflowListItem"));
    ASSERT_EQ(entries.size(), 2);
    // The choice is made through the list itself, so this also covers the way from a click to the
    // model and back to the header.
    Press(entries[1]);
    ASSERT_TRUE(WaitFor([&] { return TextOf(Named(QStringLiteral("WorkflowHeaderTitle"))) == QStringLiteral("Workflow 1"); }));

    Press(Named(QStringLiteral("SaveSettingsButton")));
    // A dialog is an object of the window and not an item in its tree, so it is found with
    // findChild; Named would not see it.
    QObject* dialog = m_window->findChild<QObject*>(QStringLiteral("WorkflowSaveDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    // The title "Workflow 1" becomes the name "Workflow_1" with the space replaced, followed by
    // the extension.
    EXPECT_EQ(dialog->property("selectedFile").toUrl().fileName(), QStringLiteral("Workflow_1.vdflow"));
    // Closed again so that no open dialog is left over when the window goes.
    QMetaObject::invokeMethod(dialog, "close");
}

// On a graph larger than its room the running step's card is scrolled into view, wherever it lies.
TEST_F(WorkflowWindowTest, TheGraphScrollsTheRunningStepIntoView) {
    WorkflowSetup setup = m_parts.Setup();
    halvorn::Workflow& flow = *setup.Workflows[0];
    std::string from = "scale";
    // Builds one long chain: scale, step0 and so on to step59, each taking the output of the one
    // before. The length makes the graph outgrow its viewport.
    for (int i = 0; i < 60; ++i) {
        WorkNode node;
        node.Id = "step" + std::to_string(i);
        node.Title = "Step " + std::to_string(i);
        node.Kind = NodeKind::Process;
        node.SetInput("in", Edge{.From = from, .Port = "main"});
        node.Run = [](NodeRun&, const StepOptions&) {
            return PictureMap{{"main", WorkPicture::Of("main", {std::vector<float>(16, 0.5f)}, 4, 4, false)}};
        };
        // The id is copied before the node is moved into the list, as a moved-from node need not
        // keep it.
        from = node.Id;
        flow.Nodes.insert(flow.Nodes.end() - 1, std::move(node));
    }
    // The result now hangs on the end of the chain, so it runs last and its card lies far from the
    // one chosen at the start.
    flow.Node("result").SetInput("in", Edge{.From = from, .Port = "main"});
    Open(std::move(setup));
    QQuickItem* scroll = Named(QStringLiteral("WorkflowGraph"));
    ASSERT_NE(scroll, nullptr);
    const auto inView = [&](const QString& title) {
        for (QQuickItem* card : AllNamed(QStringLiteral("WorkflowCard"))) {
            if (TextOf(card) == title) {
                // The card's box in the viewport's own coordinates. It has to lie inside
                // completely, so a card cut off at the edge does not count as in view.
                const QRectF box = card->mapRectToItem(scroll, QRectF(0, 0, card->width(), card->height()));
                return QRectF(0, 0, scroll->width(), scroll->height()).contains(box);
            }
        }
        return false;
    };
    // The step chosen at opening is in view from the start, which makes the later move to the
    // result the work of the run.
    ASSERT_TRUE(WaitFor([&] { return inView(QStringLiteral("Scale it")); }));
    EXPECT_FALSE(inView(QStringLiteral("Result"))) << "the graph is larger than its room";
    // The run stands at the result until it is released, so the scrolling has time to finish while
    // that step is still the running one.
    m_parts.Hold("result");
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_parts.Started("result"); }));
    EXPECT_TRUE(WaitFor([&] { return inView(QStringLiteral("Result")); })) << "the running step is in view";
    m_parts.Release();
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
}

// The brightest pixel of a grabbed control: a label's, on these dark faces.
int Brightest(const QImage& part) {
    // qGray gives 0 to 255. An empty image runs neither loop and gives 0.
    int brightest = 0;
    for (int y = 0; y < part.height(); ++y) {
        for (int x = 0; x < part.width(); ++x) {
            brightest = std::max(brightest, qGray(part.pixel(x, y)));
        }
    }
    return brightest;
}

// The buttons, sliders, choice and text boxes under the root that are not the kit's (a kit control's own parts are
// its business), one line of their joined names.
std::string ControlsNotOfTheKit(QQuickItem* root) {
    // Base names of the permitted types. A new control added to the kit has to be listed here, or
    // the check reports it as foreign.
    static const QStringList kit{"VButton", "SegToggle", "VCheckBox", "VSlider", "VComboBox", "VTextField"};
    QStringList found;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // Qt names the class of a type written in QML after its file with a suffix, for example
        // VButton_QMLTYPE_12. The number can change from run to run, so only the start is
        // compared.
        const QString type = QString::fromLatin1(item->metaObject()->className());
        // inherits follows the chain of base classes, so a control derived in QML from a Qt Quick
        // one is found as well.
        const bool control = item->inherits("QQuickAbstractButton") || item->inherits("QQuickSlider") ||
                             item->inherits("QQuickComboBox") || item->inherits("QQuickTextField");
        // List rows and the graph's cards (bare buttons that draw themselves and are never off) are their views'.
        const bool row = item->inherits("QQuickItemDelegate") || item->inherits("QQuickMenuItem") ||
                         type.startsWith(QStringLiteral("AbstractButton_QML"));
        const bool ours = std::ranges::any_of(kit, [&](const QString& name) { return type.startsWith(name + "_QML"); });
        if (control && !row && !ours) {
            found << type + " " + item->objectName();
        }
        // The walk stops at a kit control, whose inner parts may be bare Qt Quick controls. It
        // goes on into everything else, foreign controls included, so nested ones are reported
        // too.
        if (!(control && ours)) {
            for (QQuickItem* child : item->childItems()) walk(child);
        }
    };
    walk(root);
    // Nothing found gives an empty text, which is what the callers compare with; otherwise the
    // failure message shows the type and the object name.
    return found.join(QStringLiteral(", ")).toStdString();
}

// Every item of that name under the root that is shown, in the item tree's order.
QList<QQuickItem*> ShownIn(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        // Hidden items are skipped but their children are still walked. That adds nothing wrong,
        // as a child of a hidden item is not visible either.
        if (item->objectName() == name && item->isVisible()) found << item;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return found;
}

// Every control of the workflow window is one of the kit's, so a disabled one looks disabled the one way;
// "Open in the editor" on a result gone stale is on, and runs the stale steps first.
TEST_F(WorkflowWindowTest, ADisabledControlLooksDisabledAndAStaleResultOpensAfterItsStepsRun) {
    const auto held = OpenerOverAResult();
    WorkflowOpener& opener = *held;
    QQuickWindow* window = opener.Window();
    WorkflowViewModel* model = opener.Model();
    EXPECT_EQ(ControlsNotOfTheKit(window->contentItem()), "");

    QQuickItem* button = FindIn(window->contentItem(), QStringLiteral("OpenEditorButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isEnabled()) << "nothing has run";
    // Draws the window and measures the part the button covers. Events run first, so a change of
    // state made just before is taken into the picture.
    const auto brightest = [&] {
        QCoreApplication::processEvents();
        return Brightest(Part(window->grabWindow(), *button));
    };
    // Measured while the button is off; the later value is judged against it, so the test does not
    // depend on exact colours.
    const int disabled = brightest();
    model->RunAll();
    ASSERT_TRUE(WaitFor([&] { return !model->Busy(); }));
    ASSERT_TRUE(button->isEnabled());
    // The colours change over 120 ms.
    EXPECT_TRUE(WaitFor([&] { return brightest() - disabled > 80; }))
        << "disabled " << disabled << ", enabled " << brightest();
    // The first result is held, so that one made again cannot take its place in memory.
    const std::shared_ptr<WorkPicture> first = model->ViewOf("result")->Outputs->begin()->second;
    const void* made = model->ResultStamp();

    // The optional step switched off by its box: the result is stale, the button stays on and runs what is stale.
    const QList<QQuickItem*> uses = ShownIn(window->contentItem(), QStringLiteral("WorkflowCardUse"));
    // All three cards have a switch item, but only that of the optional step is shown, so its
    // index is certain.
    ASSERT_EQ(uses.size(), 1);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*uses[0]));
    // Switching the step off changes what the result depends on, so the result that was made
    // before no longer counts as ready.
    ASSERT_TRUE(WaitFor([&] { return !model->ResultReady(); }));
    EXPECT_TRUE(button->isEnabled()) << "a stale result opens after its steps run";
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*button));
    ASSERT_TRUE(WaitFor([&] { return opener.Editor().Window() != nullptr && !model->OpeningEditor(); }))
        << model->Status().toStdString();
    EXPECT_TRUE(model->ResultReady());
    // The stamp is compared as an address. Equal addresses would mean that the editor was given
    // the old result.
    EXPECT_NE(model->ResultStamp(), made) << "the stale result was made again first";
    // Editor and controller use this test's services, so the test waits below until both are
    // deleted.
    const QPointer<QQuickWindow> editorWindow = opener.Editor().Window();
    const QPointer<EditorWindowController> controller = opener.Editor().Controller();
    window->close();
    EXPECT_TRUE(WaitFor([&] { return editorWindow.isNull() && controller.isNull(); }));
}

// The mosaic window's controls are the kit's too.
TEST_F(WorkflowWindowTest, TheMosaicWindowsControlsAreTheKits) {
    // The main window's own mosaic opener is asked, with nothing to load, as the check is about
    // the controls and not about a mosaic.
    ASSERT_TRUE(Mosaic().Open({}, std::nullopt));
    ASSERT_TRUE(WaitFor([&] { return Mosaic().Window() != nullptr; }));
    EXPECT_EQ(ControlsNotOfTheKit(Mosaic().Window()->contentItem()), "");
    Mosaic().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return !Mosaic().IsOpen(); }));
}

// Paused before a step, the carousel holds that step in its middle, numbered as its card on the graph.
TEST_F(WorkflowWindowTest, TheCarouselFollowsTheRunAndNumbersItsStepsAsTheGraph) {
    WorkflowSetup setup = m_parts.Setup();
    setup.Workflows[0]->Node("scale").PauseBefore = true;
    Open(std::move(setup));
    Press(Named(QStringLiteral("RunAllButton")));
    ASSERT_TRUE(WaitFor([this] { return m_model->Paused(); }));
    // The cards slide to their places.
    const auto middle = [&] {
        for (QQuickItem* card : AllNamed(QStringLiteral("CarouselCard"))) {
            // The card in the middle is at full scale and within one pixel of the centred place:
            // in a carousel 900 wide, a card 300 wide belongs at (900 - 300) / 2 = 300. While the
            // cards slide, no card may qualify and the text is empty.
            if (card->scale() == 1 && std::abs(card->x() - (Named(QStringLiteral("RunCarousel"))->width() - card->width()) / 2) < 1) {
                return TextOf(card);
            }
        }
        return QString();
    };
    EXPECT_TRUE(WaitFor([&] { return middle() == QStringLiteral("Scale it"); })) << "the step the run waits at";
    const QList<QQuickItem*> headers = AllNamed(QStringLiteral("CarouselCardHeader"));
    ASSERT_EQ(headers.size(), 3);
    const QList<QQuickItem*> numbers = AllNamed(QStringLiteral("WorkflowCardNumberText"));
    ASSERT_EQ(numbers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The number comes from the graph's card at the same index, so the two views must number
        // the steps alike and in one order.
        EXPECT_EQ(TextOf(headers[i]), QStringLiteral("STEP %1 OF 3").arg(TextOf(numbers[i])));
    }
    // A step that ran shows its picture; the cards stay from one change of the run to the next and slide on.
    const QList<QQuickItem*> pictures = AllNamed(QStringLiteral("CarouselCardPicture"));
    ASSERT_EQ(pictures.size(), 3);
    EXPECT_TRUE(pictures[0]->property("hasImage").toBool()) << "the first step has run";
    // Pointers that turn null on deletion, to tell a card that was kept from one that was replaced
    // by a new one.
    QList<QPointer<QQuickItem>> cards;
    for (QQuickItem* card : AllNamed(QStringLiteral("CarouselCard"))) {
        cards.push_back(card);
    }
    ASSERT_EQ(cards.size(), 3);
    // The place of the waiting step's card while it stands in the middle, kept to compare with
    // after the run.
    const double pausedAt = cards[1]->x();
    Press(Named(QStringLiteral("ContinueButton")));
    ASSERT_TRUE(WaitFor([this] { return !m_model->Busy(); }));
    // The end of the run does not end the sliding, so the last card's arrival is waited for before
    // any place is compared.
    ASSERT_TRUE(WaitFor([&] { return middle() == QStringLiteral("Result"); })) << "the last step's card in the middle";
    for (const QPointer<QQuickItem>& card : cards) {
        EXPECT_FALSE(card.isNull()) << "a card is kept while its step stays in the run";
    }
    EXPECT_LT(cards[1]->x(), pausedAt) << "the card of the step waited at moved aside";
}

} // namespace
} // namespace halvorn::app::testing
