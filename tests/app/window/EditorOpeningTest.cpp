/*
 * Drives the editor's opening through the running application: a request reaches the view model, a
 * source is made or read, a window is built over several turns of the event loop, and a model is
 * shown in it, or the whole is refused, closed or cut short. Most steps end on a later turn, so
 * the tests wait for the state they need with WaitFor and compare afterwards. HeldStack holds a
 * read back until a test lets it go, which fixes the order of reading, showing and closing. Later
 * tests add hand-off from the viewer, windows built ahead, and quitting with unsaved work.
 */
#include "ClickPoint.h"
#include "WindowFixture.h"

#include "pictures/FitsWriter.h"
#include "support/SmallLight.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/common/FrameRow.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/EditorSource.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "viewmodels/frames/FramesPanel.h"
#include "viewmodels/records/StackFrameSets.h"
#include "viewmodels/stack/ShownStackPanel.h"
#include "viewmodels/stack/StackPanel.h"
#include "viewmodels/statusbar/StatusBarPanel.h"
#include "window/EditCanvasItem.h"
#include "window/EditorWindowController.h"
#include "window/UiProbe.h"
#include "workflow/EditorPlanes.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace halvorn::app::testing {
namespace {

// Makes a small source that needs no file: 300 × 200 with three equal planes. Each row rises from
// 0.05 at the left to nearly 0.15 at the right; column 150 holds 0.05 + 0.1 × 150 / 300 = 0.1. The
// title gives the status line "Editing M 94." that many tests compare.
EditorSource Sky() {
    LinearPicture picture{.Width = 300, .Height = 200};
    for (int p = 0; p < 3; ++p) {
        std::vector<float> plane(300 * 200);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            plane[i] = 0.05f + 0.1f * static_cast<float>(i % 300) / 300.0f;
        }
        picture.Planes.push_back(std::move(plane));
    }
    return EditorSource{.Title = "M 94", .Detail = "/night", .FileStem = "m94", .Picture = std::move(picture)};
}

class EditorOpeningTest : public WindowFixture {
protected:
    EditorOpeningTest() { OpenWindow(); }
    // A window that exists may still be hidden, so both are asked.
    bool EditorShown() const { return Editor().Window() != nullptr && Editor().Window()->isVisible(); }
};

TEST_F(EditorOpeningTest, TheWindowIsBuiltBetweenTurnsOfTheEventLoopAndAQuitMeanwhileDropsIt) {
    // While the window's objects are built, the event loop goes on: a call queued once the building started runs
    // before the window shows.
    emit ViewModel().EditorRequested([] { return Sky(); });
    // The request alone just starts the loading. The timer below has to be queued once the
    // building runs, or it would prove nothing about that phase.
    ASSERT_TRUE(WaitFor([&] { return Editor().Building(); }));
    bool turned = false;
    // Empty until the editor shows, so a signal that did not come is told apart from one that came
    // too early.
    std::optional<bool> turnedFirst;
    QTimer::singleShot(0, [&] { turned = true; });
    const auto shown = QObject::connect(&Editor(), &EditorOpener::EditorShown, [&] { turnedFirst = turned; });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    // The lambda refers to locals of this test, and the editor opens again further down, so the
    // connection is cut as soon as it has served.
    QObject::disconnect(shown);
    EXPECT_EQ(turnedFirst, std::optional(true));
    Editor().Window()->close();
    // Closing ends on a later turn of the event loop. A request made before the window is gone
    // would be refused as a second one.
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));

    // The owner closing while the window is built: nothing shows, and the next request opens one.
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return Editor().Building(); }));
    bool failed = false;
    const auto refused = QObject::connect(&Editor(), &EditorOpener::EditorOpenFailed, [&] { failed = true; });
    // Takes effect within the call: the lines below find the failure reported and nothing open or
    // building, without waiting. What was built so far may be deleted a little later, hence the
    // wait for the window list.
    Editor().CloseForQuit();
    QObject::disconnect(refused);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(Editor().IsOpen());
    EXPECT_FALSE(Editor().Building());
    EXPECT_TRUE(WaitFor([] {
        return std::ranges::none_of(QGuiApplication::topLevelWindows(), [](const QWindow* window) {
            return window->title() == QStringLiteral("Veldrin · Edit");
        });
    })) << "no editor window was left";
    EXPECT_EQ(Editor().Window(), nullptr);
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

TEST_F(EditorOpeningTest, TheGradientIsAssessedOnlyOnceTheWindowHasDrawnTheFirstPreview) {
    // Whether the advice was still to come when the window showed and when the model's preview was made.
    std::optional<bool> pendingAtShow;
    std::optional<bool> pendingAtPreview;
    QMetaObject::Connection previews;
    // The first preview may be there when the window shows or come after it. If it is there, the
    // state is noted at once; otherwise the first change of the preview notes it.
    const auto shown = QObject::connect(&Editor(), &EditorOpener::EditorShown, [&] {
        EditorViewModel& model = *Editor().Controller()->Model();
        pendingAtShow = model.AssessingGradient();
        if (!model.View()->ShownPreview().isNull()) {
            pendingAtPreview = model.AssessingGradient();
            return;
        }
        previews = QObject::connect(model.View(), &EditorView::ShownPreviewChanged, [&] {
            // Later previews must not overwrite the state noted at the first one.
            if (!pendingAtPreview) {
                pendingAtPreview = Editor().Controller()->Model()->AssessingGradient();
            }
        });
    });
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown() && pendingAtPreview.has_value(); }));
    QObject::disconnect(shown);
    QObject::disconnect(previews);
    EXPECT_EQ(pendingAtShow, std::optional(true));
    EXPECT_EQ(pendingAtPreview, std::optional(true)) << "the window had not drawn the preview yet";
    // Without this wait the test would also pass if the assessment stayed pending for good.
    EXPECT_TRUE(WaitFor([&] { return !Editor().Controller()->Model()->AssessingGradient(); }))
        << "the advice comes once the window drew the preview";
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

TEST_F(EditorOpeningTest, AProgramClosedRightAfterItsEditorLeavesNoModelRunningBehind) {
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    // A QPointer turns null when its object is deleted, so the test can follow the controller and
    // the window without keeping them alive.
    const QPointer<EditorWindowController> controller = Editor().Controller();
    const QPointer<QQuickWindow> editor = Editor().Window();
    // The window's deletion waits for the event loop, which does not turn before the program's end.
    editor->close();
    ASSERT_FALSE(editor.isNull());
    // No WaitFor follows, so both have to be gone by the time this call returns.
    CloseWindow();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(controller.isNull()) << "its model's timers and renders would run on services that are gone";
}

TEST_F(EditorOpeningTest, AnEditorClosedBeforeItDrewItsPreviewSizePictureLetsItsModelGo) {
    EditorSource large = Sky();
    large.Picture = LinearPicture{.Planes = std::vector<std::vector<float>>(3, std::vector<float>(1700 * 400, 0.1f)),
                                  .Width = 1700,
                                  .Height = 400};
    QPointer<EditorWindowController> controller;
    std::optional<bool> standIn;
    const auto shown = QObject::connect(&Editor(), &EditorOpener::EditorShown, [&] {
        controller = Editor().Controller();
        standIn = controller->Model()->OpeningFullPicture();
        // Before the window's first frame: it never draws the stand-in.
        Editor().Window()->close();
    });
    // A std::function must be copyable, so the large source is held by a shared pointer and moved
    // out when called. It can therefore be called once; a second call would find the picture moved
    // away.
    auto held = std::make_shared<EditorSource>(std::move(large));
    emit ViewModel().EditorRequested([held] { return std::move(*held); });
    ASSERT_TRUE(WaitFor([&] { return standIn.has_value(); }));
    QObject::disconnect(shown);
    EXPECT_EQ(standIn, std::optional(true));
    EXPECT_TRUE(WaitFor([&] { return controller.isNull(); })) << "the model waited for a frame that never comes";
}

// A colour stack larger than the editor's preview whose read waits until the test lets it go, and then reads the
// file or fails as the editor's hand-off words it.
class HeldStack {
public:
    static constexpr int Width = 1700;
    static constexpr int Height = 1100;
    static constexpr auto Failure = "Could not read m94_0001.fits: it is gone.";

    HeldStack() {
        m_held->File = m_folder / "m94_0001.fits";
        std::vector<std::vector<float>> planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height));
        for (std::size_t p = 0; p < planes.size(); ++p) {
            for (std::size_t i = 0; i < planes[p].size(); ++i) {
                // The planes start at 0.05, 0.10 and 0.15, so they differ, and each one rises by
                // nearly 0.1 from left to right.
                planes[p][i] = 0.05f * static_cast<float>(p + 1) + 0.1f * static_cast<float>(i % Width) / Width;
            }
        }
        // The spans point into planes and copy nothing, so planes has to live until the file is
        // written.
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        FitsWriter::WritePlanes(m_held->File, spans, Width, Height);
    }
    // A read still held lets go (failing) before the pool it blocks is stopped.
    ~HeldStack() { Release(false); }
    // A copy would share the held read, and its destructor would let that read go too early.
    HeldStack(const HeldStack&) = delete;
    HeldStack& operator=(const HeldStack&) = delete;

    std::function<EditorSource()> Source() const {
        // The lambda holds the shared state and not this object, so it may still run after the
        // HeldStack is gone. It returns at once: the picture is left empty, Shape tells the size
        // ahead of the read, and Read does the waiting.
        return [held = m_held] {
            EditorSource source = Sky();
            source.Picture = {};
            source.ToRead = StackToRead{.Read =
                                            [held] {
                                                // Blocks the thread that reads until Release is
                                                // called, so the read must not run on the test's own
                                                // thread. A shared future may be asked more than
                                                // once.
                                                const bool read = held->Outcome.get();
                                                // Set before the file is read or the failure thrown:
                                                // it tells that the hold is over, not that the
                                                // planes are in.
                                                held->ReadEnded = true;
                                                if (!read) {
                                                    throw std::runtime_error(Failure);
                                                }
                                                StackRead planes = EditorPlanes::ReadStack(held->File);
                                                // One value more in each plane makes 1,870,001 where
                                                // 1700 × 1100 = 1,870,000 are due.
                                                if (held->Overlong) {
                                                    for (auto& plane : planes.Image.Planes) {
                                                        plane.push_back(0.0f);
                                                    }
                                                }
                                                return planes;
                                            },
                                        .Shape = StackShape{.Width = Width, .Height = Height, .Planes = 3}};
            return source;
        };
    }
    // Lets the read go on: it reads the file, or fails.
    void Release(bool read) {
        // A promise throws when it is set twice, and the destructor releases again after a test
        // has done so. The first call decides the outcome and later ones do nothing.
        std::call_once(m_held->Released, [&] { m_held->Let.set_value(read); });
    }
    bool ReadEnded() const { return m_held->ReadEnded; }
    // The read's planes come one value longer than the stack's size: its preview-size stand-in is binned from
    // them, and its full layer refuses them.
    void MakePlanesOverlong() { m_held->Overlong = true; }

private:
    // Shared with the read, which may end after this object.
    struct Held {
        std::filesystem::path File;
        std::promise<bool> Let;
        // Made from Let, which therefore has to be declared above it.
        std::shared_future<bool> Outcome = Let.get_future().share();
        std::once_flag Released;
        // Atomic, as is the flag below, because the test and the thread that reads use them at the
        // same time.
        std::atomic<bool> ReadEnded{false};
        std::atomic<bool> Overlong{false};
    };
    halvorn::testing::TempDir m_folder;
    std::shared_ptr<Held> m_held = std::make_shared<Held>();
};

// Goes by the title, and the list of top-level windows includes hidden ones. An editor window that
// was hidden but not deleted still counts; a window standing by under another title does not.
bool NoEditorWindowLeft() {
    return std::ranges::none_of(QGuiApplication::topLevelWindows(), [](const QWindow* window) {
        return window->title() == QStringLiteral("Veldrin · Edit");
    });
}

TEST_F(EditorOpeningTest, TheWindowIsBuiltWhileTheStackIsReadAndShowsItsPictureOnceRead) {
    HeldStack stack;
    emit ViewModel().EditorRequested(stack.Source());
    // Would time out if the window waited for the read, because the stack is not released until
    // further down.
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    EditorViewModel& model = *Editor().Controller()->Model();
    EXPECT_TRUE(model.ReadingPicture()) << "the window shows while the stack is still being read";
    EXPECT_FALSE(stack.ReadEnded());
    EXPECT_TRUE(model.View()->ShownPreview().isNull());
    // Known before a single value is read, from the shape that came with the source.
    EXPECT_EQ(model.ImageWidth(), HeldStack::Width);
    QQuickItem* strip = FindIn(Editor().Window()->contentItem(), QStringLiteral("BusyStrip"));
    QQuickItem* text = FindIn(Editor().Window()->contentItem(), QStringLiteral("BusyStatusText"));
    QQuickItem* cancel = FindIn(Editor().Window()->contentItem(), QStringLiteral("CancelButton"));
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("Opening the full picture\u2026"));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Editing M 94."));

    stack.Release(true);
    ASSERT_TRUE(WaitFor([&] { return !model.View()->ShownPreview().isNull(); }));
    EXPECT_EQ(model.View()->ShownPreview().size(), QSize(850, 550));
    // The preview comes first and the full layer after it, so the layer's width may be compared
    // only once the model is no longer busy.
    ASSERT_TRUE(WaitFor([&] { return !model.Busy(); }));
    EXPECT_EQ(model.Pipeline().Layer()->Width(), HeldStack::Width);
    EXPECT_FALSE(strip->isVisible());
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

TEST_F(EditorOpeningTest, AnEditorClosedWhileItsStackIsReadLetsItsModelGoOnceTheReadEnds) {
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "read" : "not read");
        // Made afresh in each round, because a held read can be released once.
        HeldStack stack;
        emit ViewModel().EditorRequested(stack.Source());
        ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
        const QPointer<EditorWindowController> controller = Editor().Controller();
        ASSERT_TRUE(controller->Model()->ReadingPicture());
        Editor().Window()->close();
        // The window goes although the read is still held. The controller may live on with its
        // model until that read ends, which the release below allows.
        ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr && !Editor().IsOpen(); }));
        stack.Release(read);
        EXPECT_TRUE(WaitFor([&] { return controller.isNull(); })) << "the model waited for a frame that never comes";
        EXPECT_TRUE(WaitFor([] { return NoEditorWindowLeft(); }));
    }
}

// A full picture that cannot be made once its stand-in is in: a window still open shows the stand-in, stays busy and
// says why; the model goes once its window is closed, whether that came before the failure or after it.
TEST_F(EditorOpeningTest, AnEditorWhoseFullPictureFailedLetsItsModelGoOnceItsWindowIsClosed) {
    for (const bool closedFirst : {true, false}) {
        SCOPED_TRACE(closedFirst ? "closed before it failed" : "failed while shown");
        HeldStack stack;
        stack.MakePlanesOverlong();
        emit ViewModel().EditorRequested(stack.Source());
        ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
        const QPointer<EditorWindowController> controller = Editor().Controller();
        const EditorViewModel& model = *controller->Model();
        // In this round the window sees the failure. In the other one the read is let go after the
        // window has closed, and the failure meets a model without a window.
        if (!closedFirst) {
            stack.Release(true);
            ASSERT_TRUE(WaitFor([&] { return model.StatusIsError(); }));
            const QString failure = QStringLiteral("Could not open the full picture: The planes are not all the "
                                                   "layer's size. Close the editor to open it again.");
            EXPECT_EQ(model.Status(), failure);
            EXPECT_TRUE(model.Busy()) << "nothing may act on the stand-in";
            EXPECT_EQ(model.Pipeline().Layer()->Width(), 850);
            QQuickItem* text = FindIn(Editor().Window()->contentItem(), QStringLiteral("BusyStatusText"));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->property("text").toString(), failure);
        }
        Editor().Window()->close();
        ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr && !Editor().IsOpen(); }));
        if (closedFirst) {
            stack.Release(true);
        }
        EXPECT_TRUE(WaitFor([&] { return stack.ReadEnded(); }));
        EXPECT_TRUE(WaitFor([&] { return controller.isNull(); })) << "the model stayed busy with its window gone";
        EXPECT_TRUE(WaitFor([] { return NoEditorWindowLeft(); }));
    }
}

// A read that fails takes the editor away, whether its window was built by then or not, and says why.
TEST_F(EditorOpeningTest, AStackThatCannotBeReadTakesTheEditorAwayAndSaysWhy) {
    for (const bool shownFirst : {true, false}) {
        SCOPED_TRACE(shownFirst ? "shown first" : "while built");
        HeldStack stack;
        bool failed = false;
        const auto refused = QObject::connect(&Editor(), &EditorOpener::EditorOpenFailed, [&] { failed = true; });
        emit ViewModel().EditorRequested(stack.Source());
        // The two rounds let the read fail at different points: with the window on screen, or
        // while its objects are still being built.
        ASSERT_TRUE(WaitFor([&] { return shownFirst ? EditorShown() : Editor().Building(); }));
        stack.Release(false);
        EXPECT_TRUE(WaitFor([&] { return failed && !Editor().IsOpen(); }));
        QObject::disconnect(refused);
        EXPECT_EQ(Editor().Window(), nullptr);
        EXPECT_TRUE(WaitFor([] { return NoEditorWindowLeft(); })) << "no editor window was left";
        // The text of the exception from the read appears as it is, with no words put before it.
        EXPECT_EQ(ViewModel().StatusBar()->Status(), QString::fromLatin1(HeldStack::Failure));
        EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    }
    // The next opening goes as any.
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

TEST_F(EditorOpeningTest, OneEditorOpensBesideTheMainWindowAndASecondRequestRaisesIt) {
    UiProbe probe("unused.json", ViewModel());
    // Watching starts before the request, so the probe is there when the editor draws its first
    // frame.
    probe.WatchEditor(Editor());
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    QQuickWindow* editor = Editor().Window();
    EXPECT_EQ(editor->title(), QStringLiteral("Veldrin · Edit"));
    EXPECT_EQ(editor->size(), QSize(1500, 920));
    EXPECT_EQ(editor->transientParent(), &Window());
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Editing M 94."));
    EXPECT_FALSE(ViewModel().StatusBar()->IsError());

    // The probe's answer names the editor window's items with what they show, the editor's state, and when the
    // editor first drew its picture.
    ASSERT_TRUE(WaitFor(
        [&] { return !nlohmann::json::parse(probe.Answer(false))["timing"]["editorFirstFrameMs"].is_null(); }));
    const auto json = nlohmann::json::parse(probe.Answer(false));
    EXPECT_GE(json["timing"]["editorMaxStallMs"].get<double>(), 0);
    EXPECT_FALSE(json["editor"].is_null());
    bool canvasSeen = false;
    bool curvesSeen = false;
    for (const auto& item : json["items"]) {
        if (item["name"] == "Canvas") {
            canvasSeen = true;
            EXPECT_EQ(item["window"], "Veldrin · Edit");
            EXPECT_TRUE(item["fitMode"].get<bool>());
            EXPECT_GT(item["zoom"].get<double>(), 0);
            // Given in picture units: fitted, the canvas shows the full width of 300.
            EXPECT_DOUBLE_EQ(item["visibleRect"]["width"].get<double>(), 300);
            EXPECT_GT(item["pictureRect"]["y"].get<double>(), item["y"].get<double>()) << "fitted across, centred down";
        }
        if (item["name"] == "Curves") {
            curvesSeen = true;
            // The untouched curve has just its two end points.
            EXPECT_EQ(item["points"].size(), 2u);
            EXPECT_TRUE(item.contains("plotRect"));
        }
    }
    EXPECT_TRUE(canvasSeen);
    EXPECT_TRUE(curvesSeen);

    // The crop box's corners, turned with it, in window coordinates: none until there is a box.
    auto* canvas = editor->findChild<EditCanvasItem*>(QStringLiteral("Canvas"));
    ASSERT_NE(canvas, nullptr);
    // Asks the probe anew on each call, so the entry reflects what was set on the canvas just
    // before. Without a canvas it returns a null value, and the checks on it fail.
    const auto canvasEntry = [&] {
        const auto answer = nlohmann::json::parse(probe.Answer(false));
        for (const auto& item : answer["items"]) {
            if (item["name"] == "Canvas") {
                return item;
            }
        }
        return nlohmann::json();
    };
    EXPECT_TRUE(canvasEntry()["cropCorners"].empty());
    canvas->setCropping(true);
    canvas->setCropSelection(QRectF(0, 0, 300, 200));
    const auto upright = canvasEntry();
    // Refers into upright, so it keeps the numbers from before the box is turned.
    const auto& picture = upright["pictureRect"];
    ASSERT_EQ(upright["cropCorners"].size(), 4u);
    // The box covers the whole picture, so its corners are the picture's. Corner 0 is the top left
    // and corner 2 the bottom right; the second index picks x or y.
    EXPECT_NEAR(upright["cropCorners"][0][0].get<double>(), picture["x"].get<double>(), 1e-6);
    EXPECT_NEAR(upright["cropCorners"][2][1].get<double>(),
                picture["y"].get<double>() + picture["height"].get<double>(), 1e-6);
    // Turned a quarter clockwise, the top-left corner goes to the top right of the upright box's centre.
    canvas->setCropRotation(90);
    const auto turned = canvasEntry()["cropCorners"];
    const double cx = picture["x"].get<double>() + picture["width"].get<double>() / 2;
    const double cy = picture["y"].get<double>() + picture["height"].get<double>() / 2;
    // A quarter turn clockwise takes the offset (−w/2, −h/2) from the centre to (h/2, −w/2). For
    // 300 × 200 units that is (−150, −100) to (100, −150).
    EXPECT_NEAR(turned[0][0].get<double>(), cx + picture["height"].get<double>() / 2, 1e-6);
    EXPECT_NEAR(turned[0][1].get<double>(), cy - picture["width"].get<double>() / 2, 1e-6);
    canvas->setCropping(false);

    emit ViewModel().EditorRequested([] { return Sky(); });
    // The second request is answered within the call, so nothing has to be waited for: the window
    // is the same one and the status line says why.
    EXPECT_EQ(Editor().Window(), editor);
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("The editor is open: close it to edit another picture."));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());

    editor->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); })) << "a closed editor can be opened again";
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Editing M 94."));
    // Closed, the editor takes its line back.
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QString());
}

// The window's QML loads off the UI thread while the model is made: nothing shows before the event loop runs, a
// request meanwhile is refused as while it is open, and one window comes.
TEST_F(EditorOpeningTest, ARequestWhileTheFirstStillLoadsIsRefusedAndOneWindowComes) {
    emit ViewModel().EditorRequested([] { return Sky(); });
    EXPECT_EQ(Editor().Window(), nullptr);
    // Open counts from the request on, before there is any window. This is what refuses the second
    // request.
    EXPECT_TRUE(Editor().IsOpen());
    emit ViewModel().EditorRequested([] { return Sky(); });
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("The editor is open: close it to edit another picture."));
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    const auto windows = QGuiApplication::topLevelWindows();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](const QWindow* window) { return window->title() == QStringLiteral("Veldrin · Edit"); }),
              1);
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Editing M 94."));
}

TEST_F(EditorOpeningTest, ARefusedSourceIsAnErrorInTheStatusLineAndOpensNothing) {
    // The return type is spelled out because a lambda that only throws would otherwise return void
    // and not fit the request.
    emit ViewModel().EditorRequested([]() -> EditorSource { throw std::runtime_error("The file is not a picture."); });
    ASSERT_TRUE(
        WaitFor([&] { return ViewModel().StatusBar()->Status().startsWith(QStringLiteral("Could not open")); }));
    // An exception thrown by the source itself gets the words "Could not open the editor:" put
    // before it, unlike one from a stack's later read.
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("Could not open the editor: The file is not a picture."));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    EXPECT_EQ(Editor().Window(), nullptr);
}

TEST_F(EditorOpeningTest, TheProbesEditLineOpensTheEditorOnAFile) {
    const halvorn::testing::TempDir folder;
    const auto answer = folder / "probe.json";
    UiProbe probe(answer, ViewModel());
    std::ofstream(folder / "unreadable.fits") << "not a picture";
    // The probe takes its orders from a file named after its answer file with ".request" added; an
    // order to edit is the word, a tab and the path. The unreadable picture is written first, so
    // it is there when the order is found.
    std::ofstream(folder / "probe.json.request") << "edit\t" << (folder / "unreadable.fits").string() << "\n";
    ASSERT_TRUE(WaitFor(
        [&] { return ViewModel().StatusBar()->Status().startsWith(QStringLiteral("Could not open the editor: ")); }));
    EXPECT_TRUE(ViewModel().StatusBar()->IsError());
    EXPECT_EQ(Editor().Window(), nullptr);
}

// The probe's "close-editor" line closes the editor as its close button does: an editor without changes closes, one
// with unsaved work asks first and stays until answered; the main window stays open either way.
TEST_F(EditorOpeningTest, TheProbesCloseLineClosesTheEditorAsItsCloseButtonDoes) {
    const halvorn::testing::ScopedVariable home("HOME", m_folders.Root().string());
    const halvorn::testing::TempDir folder;
    UiProbe probe(folder / "probe.json", ViewModel());
    probe.WatchEditor(Editor());
    const auto ask = [&](const char* line) { std::ofstream(folder / "probe.json.request") << line << "\n"; };
    ask("close-editor");
    // The request file going away shows that the probe has taken the line. Without this wait the
    // next check might run before the probe had looked.
    ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(folder / "probe.json.request"); }))
        << "without an editor the line does nothing";
    EXPECT_TRUE(Window().isVisible());

    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    ask("close-editor");
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
    EXPECT_TRUE(Window().isVisible());

    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    // One recorded step counts as unsaved work, which makes the same closing line ask a question
    // this time.
    Editor().Controller()->Model()->Record(QStringLiteral("Tool 1"), std::nullopt);
    ask("close-editor");
    QQuickWindow* question = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Dialogs are windows of their own, so the question is looked for among the top-level
            // windows. It must be visible, as a hidden dialog asks nothing.
            if (window->objectName() == QLatin1String("SaveProjectDialog") && window->isVisible()) {
                question = qobject_cast<QQuickWindow*>(window);
            }
        }
        return question != nullptr;
    })) << "unsaved work is asked about";
    EXPECT_TRUE(EditorShown());
    QQuickItem* discard = FindIn(question->contentItem(), QStringLiteral("SaveProjectDiscardButton"));
    ASSERT_NE(discard, nullptr);
    // Waits until the button shows, since a click is sent to a place on screen and would miss a
    // button not yet laid out.
    ASSERT_TRUE(WaitFor([&] { return discard->isVisible(); }));
    QTest::mouseClick(question, Qt::LeftButton, Qt::NoModifier, halvorn::testing::ClickPoint(*discard));
    EXPECT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
    EXPECT_TRUE(Window().isVisible());
}

class EditorHandOffTest : public EditorOpeningTest {
protected:
    // Picks the first FITS file of the fixture's folder by name. The folder must hold at least
    // one, because front() on an empty list is undefined.
    std::filesystem::path FirstFrame() const {
        std::vector<std::filesystem::path> frames;
        for (const auto& entry : std::filesystem::directory_iterator(WindowFrames::Folder())) {
            if (entry.path().extension() == ".fits") {
                frames.push_back(entry.path());
            }
        }
        // A directory is listed in no fixed order, so sorting is what makes the choice the same on
        // every run.
        std::sort(frames.begin(), frames.end());
        return frames.front();
    }
};

TEST_F(EditorHandOffTest, EditInViewerModeOpensTheSelectedFrameAndThenBringsItToTheFront) {
    QQuickItem* edit = Item(QStringLiteral("EditButton"));
    ASSERT_NE(edit, nullptr);
    const std::filesystem::path frame = FirstFrame();
    // Opening a file by itself puts the program in viewer mode, which the check after the wait
    // relies on.
    ViewModel().Open()->OpenFiles({QString::fromStdString(frame.string())});
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Frames()->SelectedRow() != nullptr && !ViewModel().Scan()->IsBusy(); },
                        std::chrono::seconds(60)));
    ASSERT_TRUE(ViewModel().Frames()->ViewerMode());
    ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->isEnabled(); }));
    EXPECT_EQ(edit->property("text").toString(), QStringLiteral("Edit…"));
    Click(edit);
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }, std::chrono::seconds(60)));
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("Editing ") + QString::fromStdString(frame.stem().string()) + ".");
    EXPECT_EQ(Editor().Controller()->Model()->Source().Inputs, std::vector<std::string>{frame.string()});

    Click(edit);
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("The editor is open: close it to edit another picture."));
    // The same sentence counts as an error when a plain request is refused. After a click on Edit…
    // it is information, so the two paths must stay apart.
    EXPECT_FALSE(ViewModel().StatusBar()->IsError()) << "not an error after Edit…";
}

// The window built ahead of the next opening, hidden, or nullptr.
QQuickWindow* StandingBy() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // The name holds while the window waits. Once an opening takes the window it is renamed
        // "EditorWindow", and this search no longer finds it.
        if (window->objectName() == QLatin1String("EditorWindowStandingBy")) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

// Once the viewer shows a picture it can edit, a window is built ahead and kept hidden, taken for no editor (by
// its title, the probe or its dialogs); Edit… hands it its model and shows it, every binding reading that model.
// Closed, the editor leaves a fresh one built ahead, which the next opening (here a request, as the project
// opening's and the mosaic's) takes.
TEST_F(EditorHandOffTest, EditShowsThePictureInAWindowBuiltAheadAndTheNextOpeningInAFreshOne) {
    QQuickItem* edit = Item(QStringLiteral("EditButton"));
    EXPECT_FALSE(Editor().HasOneAhead()) << "nothing is built before the viewer can edit";
    const std::filesystem::path frame = FirstFrame();
    ViewModel().Open()->OpenFiles({QString::fromStdString(frame.string())});
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Edit()->CanEdit() && !ViewModel().Scan()->IsBusy(); },
                        std::chrono::seconds(60)));
    ASSERT_TRUE(WaitFor([&] { return Editor().HasOneAhead(); }, std::chrono::seconds(60)));
    // Kept to prove later that the window shown is this very one and not a second one built in its
    // place.
    QPointer<QQuickWindow> ahead = StandingBy();
    ASSERT_NE(ahead, nullptr);
    EXPECT_FALSE(ahead->isVisible());
    EXPECT_TRUE(NoEditorWindowLeft()) << "the window standing by is no editor window";
    EXPECT_FALSE(Editor().IsOpen());
    EXPECT_EQ(Editor().Window(), nullptr);
    const halvorn::testing::TempDir folder;
    UiProbe probe(folder / "probe.json", ViewModel());
    const nlohmann::json answer = nlohmann::json::parse(probe.Answer(false));
    EXPECT_TRUE(std::ranges::none_of(answer["items"], [](const nlohmann::json& item) {
        return item["name"] == "HistoryScroll";
    })) << "the probe lists none of its items";

    ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->isEnabled(); }));
    Click(edit);
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }, std::chrono::seconds(60)));
    // Compares the windows themselves; an equal title would not rule out a new window.
    EXPECT_EQ(Editor().Window(), ahead.data()) << "the window built ahead shows";
    EXPECT_EQ(ahead->title(), QStringLiteral("Veldrin · Edit"));
    EXPECT_EQ(ahead->objectName(), QStringLiteral("EditorWindow"));
    EXPECT_FALSE(Editor().HasOneAhead());
    EditorViewModel& model = *Editor().Controller()->Model();
    EXPECT_EQ(model.Source().Inputs, std::vector<std::string>{frame.string()});
    EXPECT_EQ(ViewModel().StatusBar()->Status(),
              QStringLiteral("Editing ") + QString::fromStdString(frame.stem().string()) + ".");
    auto* canvas = qobject_cast<EditCanvasItem*>(FindIn(ahead->contentItem(), QStringLiteral("Canvas")));
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(WaitFor([&] {
        // The cache key tells whether two images share the same data, so the canvas must hold the
        // model's own preview and not one that just looks alike.
        return !model.View()->ShownPreview().isNull() &&
               canvas->property("preview").value<QImage>().cacheKey() == model.View()->ShownPreview().cacheKey();
    })) << "the canvas draws the opening's picture";
    EXPECT_EQ(canvas->property("imageWidth").toInt(), model.ImageWidth());
    EXPECT_GT(model.ImageWidth(), 1) << "not the blank model's";
    EXPECT_EQ(FindIn(ahead->contentItem(), QStringLiteral("TitleText"))->property("text").toString(), model.Title());
    // The window was built with a blank model. The number of history rows shows that the list now
    // reads the new one.
    EXPECT_EQ(FindIn(ahead->contentItem(), QStringLiteral("HistoryScroll"))->property("count").toInt(),
              static_cast<int>(model.Steps()->Rows().size()));

    ahead->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr && ahead.isNull(); }))
        << "the shown window goes as before";
    ASSERT_TRUE(WaitFor([&] { return Editor().HasOneAhead(); }, std::chrono::seconds(60)));
    QPointer<QQuickWindow> next = StandingBy();
    ASSERT_NE(next, nullptr);
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    // The replacement is taken by a plain request as well, not just by Edit….
    EXPECT_EQ(Editor().Window(), next.data());
    EXPECT_EQ(Editor().Controller()->Model()->Title(), QStringLiteral("M 94"));
    EXPECT_EQ(FindIn(next->contentItem(), QStringLiteral("TitleText"))->property("text").toString(),
              QStringLiteral("M 94"));
    next->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr && next.isNull(); }));
}

// An opening that comes while the window is still being built ahead (here asked for at once, while its QML
// loads) waits for it and shows in it: no second window is built. A stack that cannot be read leaves no editor
// either way, and a window built ahead for the next opening.
TEST_F(EditorOpeningTest, AnOpeningWhileTheWindowIsBuiltAheadShowsInItOnceBuilt) {
    Editor().KeepOneAhead();
    emit ViewModel().EditorRequested([] { return Sky(); });
    // Has to be noted at the moment of showing: afterwards a fresh window may be built ahead, and
    // the check could no longer tell whether this opening took the waiting one.
    std::optional<bool> aheadLeftAtShow;
    const auto shown = QObject::connect(&Editor(), &EditorOpener::EditorShown, [&] {
        aheadLeftAtShow = StandingBy() != nullptr || Editor().BuildingAhead();
    });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    QObject::disconnect(shown);
    EXPECT_EQ(aheadLeftAtShow, std::optional(false)) << "the opening took the window built ahead";
    QPointer<QQuickWindow> window = Editor().Window();
    EXPECT_EQ(window->title(), QStringLiteral("Veldrin · Edit"));
    EXPECT_EQ(Editor().Controller()->Model()->Title(), QStringLiteral("M 94"));
    window->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr && window.isNull(); }));

    // The replacement may be half built or finished by now, and the next opening has to cope with
    // both.
    ASSERT_TRUE(WaitFor([&] { return Editor().BuildingAhead() || Editor().HasOneAhead(); }));
    HeldStack stack;
    emit ViewModel().EditorRequested(stack.Source());
    // Either state will do, since the read is held and the window may show before this is looked
    // at.
    ASSERT_TRUE(WaitFor([&] { return Editor().Building() || EditorShown(); }));
    stack.Release(false);
    ASSERT_TRUE(WaitFor([&] { return !Editor().IsOpen(); }));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QString::fromLatin1(HeldStack::Failure));
    // After the failed read a window stands ready again, under a title that does not count as an
    // editor.
    ASSERT_TRUE(WaitFor([&] { return Editor().HasOneAhead(); }));
    EXPECT_TRUE(NoEditorWindowLeft());
    emit ViewModel().EditorRequested([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

// A colour stack larger than the editor's preview: Edit… shows it at preview size first.
TEST_F(EditorHandOffTest, ALargeStackIsDrawnAtPreviewSizeBeforeItsFullPictureIsIn) {
    constexpr int Width = 1700;
    constexpr int Height = 1100;
    const halvorn::testing::TempDir folder;
    const std::filesystem::path stack = folder / "m94_0001.fits";
    {
        // Kept in a block of its own so that the planes, some 22 MB of floats, are freed before
        // the program reads the file.
        std::vector<std::vector<float>> planes(3, std::vector<float>(static_cast<std::size_t>(Width) * Height));
        for (std::size_t p = 0; p < planes.size(); ++p) {
            for (std::size_t i = 0; i < planes[p].size(); ++i) {
                planes[p][i] = 0.05f * static_cast<float>(p + 1) + 0.1f * static_cast<float>(i % Width) / Width;
            }
        }
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        FitsWriter::WritePlanes(stack, spans, Width, Height);
    }
    ViewModel().Open()->OpenFiles({QString::fromStdString(stack.string())});
    ASSERT_TRUE(WaitFor([&] { return ViewModel().Edit()->CanEdit() && !ViewModel().Scan()->IsBusy(); },
                        std::chrono::seconds(60)));

    // Frames the editor window swapped, counted on the thread that swaps them.
    std::atomic<int> swapped{0};
    std::optional<bool> standInAtShow;
    std::optional<QSize> shownWhileOpening;
    std::optional<int> swappedBeforeFull;
    const auto shown = QObject::connect(&Editor(), &EditorOpener::EditorShown, [&] {
        QQuickWindow* window = Editor().Window();
        // Qt may emit frameSwapped on its render thread. The direct connection counts right there
        // instead of queuing behind the UI thread's work, which is why the counter is atomic.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window, [&swapped] { ++swapped; }, Qt::DirectConnection);
        EditorViewModel* model = Editor().Controller()->Model();
        standInAtShow = model->OpeningFullPicture();
        // Notes the preview's size while the full picture is still to come. It is called once
        // straight away, because the preview may already be there when the window shows, and then
        // again on each change.
        const auto look = [model, &shownWhileOpening] {
            if (model->OpeningFullPicture() && !model->View()->ShownPreview().isNull()) {
                shownWhileOpening = model->View()->ShownPreview().size();
            }
        };
        look();
        QObject::connect(model->View(), &EditorView::ShownPreviewChanged, model, look);
        QObject::connect(model, &EditorViewModel::BusyChanged, model, [model, &swapped, &swappedBeforeFull] {
            if (!model->OpeningFullPicture() && !swappedBeforeFull) {
                swappedBeforeFull = swapped.load();
            }
        });
    });
    ViewModel().Edit()->AskToEdit();
    ASSERT_TRUE(WaitFor([&] { return EditorShown() && swappedBeforeFull.has_value(); }, std::chrono::seconds(60)));
    QObject::disconnect(shown);
    EditorViewModel& model = *Editor().Controller()->Model();
    EXPECT_EQ(standInAtShow, std::optional(true)) << "the window shows before the full picture is in";
    EXPECT_EQ(shownWhileOpening, std::optional(QSize(850, 550)));
    EXPECT_GE(*swappedBeforeFull, 1) << "the stand-in was drawn before the full picture came in";
    EXPECT_EQ(model.ImageWidth(), Width);
    EXPECT_EQ(model.Pipeline().Layer()->Width(), Width);
    EXPECT_EQ(model.Pipeline().Layer()->Height(), Height);
    EXPECT_FALSE(model.Busy());
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
}

// A stack the first run made is on the start page of the next run: clicking its card shows it, and Edit… opens it
// in the editor, named by the night of its frames.
TEST_F(EditorHandOffTest, AStackOfTheRunBeforeARestartOpensFromItsCardInTheEditor) {
    // Four frames of the night of 26 March, taken after midnight.
    const halvorn::testing::TempDir night;
    // The night in the title is 26 March, as that of the frames; the title is compared in full
    // below.
    halvorn::testing::WriteTimedNight(night.Path(), 4);
    Click(Item(QStringLiteral("MetricsToggle")));
    ScanByEnter(QString::fromStdString(night.Path().string()));
    WaitForScanEnd();
    StackPanel& stack = *ViewModel().Stack();
    ViewModel().Frames()->SetSelectedRow(ViewModel().Frames()->AllRows().front());
    stack.OpenStackDialog(StackFrameSets::Good);
    ASSERT_TRUE(WaitFor([&] { return stack.StackVisible(); }));
    // Stacking needs frames to put together, so the test stops here with the summary if the choice
    // left fewer than two.
    ASSERT_GE(stack.StackFrames().size(), 2U) << stack.StackSummary().toStdString();
    Click(Item(QStringLiteral("StackRunButton")));
    ASSERT_TRUE(WaitFor([&] { return !stack.IsStacking(); }, std::chrono::seconds(120)));
    ASSERT_TRUE(stack.LastStack().has_value()) << stack.StackProblem().toStdString();
    // Path and title are copied now, as the view model they come from goes with the window that is
    // closed next.
    const std::string stored = stack.LastStack()->Path;
    const QString title = ViewModel().ShownStack()->ShownStackTitle();
    ASSERT_EQ(title, QStringLiteral("Stack · M94 · L · 2025-03-26"));

    // The program again, over the same data folders.
    CloseWindow();
    OpenWindow();
    // Clicked only when it is off: a click on a section that is already unfolded would fold it and
    // hide the cards.
    if (!QQmlProperty::read(Item(QStringLiteral("StartRecentStacksToggle")), "checked").toBool()) {
        Click(Item(QStringLiteral("StartRecentStacksToggle")));
    }
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("RecentStackCard")).size() == 1; }));
    // The card is made again when its thumbnail arrives: wait for it before the click.
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("RecentStackThumbnail")).size() == 1 &&
                                     Items(QStringLiteral("RecentStackThumbnail")).first()->isVisible(); }));
    Click(Item(QStringLiteral("RecentStackCard")));
    ASSERT_TRUE(WaitFor([&] { return ViewModel().ShownStack()->StackShown(); }));
    EXPECT_EQ(ViewModel().ShownStack()->ShownStackTitle(), title) << "named as when it was made";
    QQuickItem* edit = Item(QStringLiteral("EditButton"));
    ASSERT_TRUE(WaitFor([&] { return edit->isVisible() && edit->isEnabled(); }));
    Click(edit);
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }, std::chrono::seconds(60)))
        << ViewModel().StatusBar()->Status().toStdString();
    EXPECT_FALSE(ViewModel().StatusBar()->IsError()) << ViewModel().StatusBar()->Status().toStdString();
    // The editor's input is the stored file of the first run, so the card led to that stack and
    // not to a new one.
    EXPECT_EQ(Editor().Controller()->Model()->Source().Inputs, std::vector<std::string>{stored});
    EXPECT_EQ(Editor().Controller()->Model()->Source().Title, title.toStdString());
}

TEST_F(EditorHandOffTest, APictureFileHandedInOpensTheEditorWithItsStarsFile) {
    const halvorn::testing::TempDir folder;
    const std::vector<float> plane(64 * 48, 0.2f);
    // Three spans over one plane make a grey picture without holding its values three times.
    const std::vector<std::span<const float>> planes{plane, plane, plane};
    const auto starless = folder / "m94_starless.fits";
    FitsWriter::WritePlanes(starless, planes, 64, 48);
    // Written beside the starless file under a matching name. No one passes its path on: the
    // editor has to find it by itself.
    FitsWriter::WritePlanes(folder / "m94_stars.fits", planes, 64, 48);
    ViewModel().Edit()->OpenTiffInEditorAsync(QString::fromStdString(starless.string()));
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    const EditorViewModel& model = *Editor().Controller()->Model();
    EXPECT_TRUE(model.HasStars());
    EXPECT_EQ(model.Title(), QStringLiteral("m94_starless"));
    EXPECT_EQ(ViewModel().StatusBar()->Status(), QStringLiteral("Editing m94_starless."));
}

TEST_F(EditorHandOffTest, ClosingWhileASaveRunsCancelsItAndLeavesNoFile) {
    const halvorn::testing::TempDir folder;
    EditorSource source = Sky();
    Editor().Request([source] { return source; });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    QPointer<EditorWindowController> controller = Editor().Controller();
    EditorViewModel* model = controller->Model();
    // The render waits on the gate until the window has closed.
    std::mutex gate;
    // The test holds the gate, so the work started below cannot get past its first line until the
    // window is gone.
    gate.lock();
    const auto target = folder / "x.tif";
    model->RunAsync(QStringLiteral("Saving"), [&gate, target](const auto&, const auto&, std::stop_token stop) {
        const std::scoped_lock held(gate);
        // Looked at after the gate has opened. By then the window has closed and the stop has been
        // asked for, so the work ends here and the file below is not begun.
        StopIfAsked(stop);
        std::ofstream(target) << "should never be written";
        return EditorViewModel::UiStep();
    });
    ASSERT_TRUE(model->Busy());
    Editor().Window()->close();
    ASSERT_TRUE(WaitFor([&] { return Editor().Window() == nullptr; }));
    // Gives the event loop time to delete the controller too early, if it were going to.
    QTest::qWait(50);
    EXPECT_NE(controller, nullptr) << "the model stays while its work runs";
    gate.unlock();
    // The work refers to the gate, a local of this test, so the test must not end before the work
    // has.
    ASSERT_TRUE(WaitFor([&] { return controller == nullptr; })) << "and goes once it ended";
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
}

// The save-project dialog, when one shows.
QQuickWindow* ProjectDialog() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("SaveProjectDialog") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

// Quits the program with an editor open. It counts how often the shutdown begins and notes whether
// the editor still had a window at that moment, which fixes the order: the question first, then
// the editor, then the main window.
class EditorQuitTest : public EditorOpeningTest {
protected:
    // The base class has already opened the main window when HOME changes. What counts is that it
    // points to the test's folder before a project is saved.
    EditorQuitTest() : m_home("HOME", m_homeFolder.Path().string()) {
        QObject::connect(&Controller(), &MainViewController::Closing, &Controller(), [this] {
            ++m_closings;
            m_editorOpenAtShutdown = Editor().Window() != nullptr;
        });
    }
    // Opens an editor and records one step, so that quitting has something to ask about. The
    // reference holds while that editor is open.
    EditorViewModel& OpenEdited() {
        Editor().Request([] { return Sky(); });
        EXPECT_TRUE(WaitFor([&] { return EditorShown(); }));
        EditorViewModel& model = *Editor().Controller()->Model();
        model.Record(QStringLiteral("Tool 1"), std::nullopt);
        EXPECT_TRUE(model.Saving()->HasUnsavedChanges());
        return model;
    }
    void Answer(const char* button) {
        QQuickWindow* dialog = ProjectDialog();
        // An ASSERT in a helper leaves just the helper. The test itself goes on, and its next wait
        // then fails.
        ASSERT_NE(dialog, nullptr);
        QQuickItem* item = FindIn(dialog->contentItem(), QString::fromLatin1(button));
        ASSERT_NE(item, nullptr) << button;
        // Raises the button's signal directly, so the answer does not depend on where the dialog
        // lies or whether it has been laid out.
        ASSERT_TRUE(QMetaObject::invokeMethod(item, "clicked"));
    }
    std::filesystem::path Projects() const { return m_homeFolder / "Documents" / "Veldrin"; }

    // Declared before the variable that takes its path. On the way out the order is reversed: HOME
    // is released first and the folder goes after it.
    halvorn::testing::TempDir m_homeFolder;
    halvorn::testing::ScopedVariable m_home;
    int m_closings = 0;
    // Starts as true so that a shutdown that never came cannot pass for one with the editor
    // closed.
    bool m_editorOpenAtShutdown = true;
};

TEST_F(EditorQuitTest, QuittingWithNothingUnsavedClosesTheEditorFirst) {
    Editor().Request([] { return Sky(); });
    ASSERT_TRUE(WaitFor([&] { return EditorShown(); }));
    QPointer<QQuickWindow> editor = Editor().Window();
    Window().close();
    // With nothing to save the quit goes through within close(), so the count is right without a
    // wait.
    EXPECT_EQ(m_closings, 1);
    EXPECT_FALSE(m_editorOpenAtShutdown) << "the editor has closed by the time the view model shuts down";
    // The window may still be waiting for its deletion, so it counts as closed when it is gone or
    // hidden.
    EXPECT_TRUE(editor == nullptr || !editor->isVisible());
    EXPECT_EQ(ProjectDialog(), nullptr);
}

TEST_F(EditorQuitTest, QuittingLetsTheWindowKeptAheadGoAndBuildsNoOther) {
    Editor().KeepOneAhead();
    ASSERT_TRUE(WaitFor([&] { return Editor().HasOneAhead(); }));
    QPointer<QQuickWindow> ahead = StandingBy();
    ASSERT_NE(ahead, nullptr);
    Window().close();
    EXPECT_EQ(m_closings, 1);
    // Checked straight after close(): the hidden window must not be left for a later turn of the
    // event loop.
    EXPECT_TRUE(ahead.isNull()) << "it goes as the main window closes";
    EXPECT_FALSE(Editor().HasOneAhead());
    EXPECT_FALSE(Editor().BuildingAhead());
}

// Quitting while the window ahead is still being built finishes it before it goes: one dropped half way stays
// counted as being made, which the engine's end warns of (and a warning fails the test).
TEST_F(EditorQuitTest, QuittingWhileTheWindowAheadIsBuiltLetsItGoWholeAndBuildsNoOther) {
    Editor().KeepOneAhead();
    // Catches the window half way through its building; the test before this one waits for a
    // finished one.
    ASSERT_TRUE(WaitFor([&] { return Editor().BuildingAhead(); }));
    Window().close();
    EXPECT_EQ(m_closings, 1);
    EXPECT_EQ(StandingBy(), nullptr) << "it goes as the main window closes";
    EXPECT_FALSE(Editor().HasOneAhead());
    EXPECT_FALSE(Editor().BuildingAhead());
}

TEST_F(EditorQuitTest, QuittingAsksAboutUnsavedChangesAndKeepsBothWindowsOnCancel) {
    OpenEdited();
    Window().close();
    EXPECT_EQ(m_closings, 0) << "nothing shuts down while the question is open";
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(FindIn(ProjectDialog()->contentItem(), "SaveProjectDiscardButton")->isVisible())
        << "the question's closing form";
    Answer("SaveProjectCancelButton");
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() == nullptr; }));
    // Time for a quit that was merely put off to go through by mistake; the count must still be 0
    // after it.
    QTest::qWait(20);
    EXPECT_EQ(m_closings, 0);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(EditorShown());

    // Asked again on the next quit; closing without saving then ends both.
    Window().close();
    // The cancelled quit must leave nothing behind that lets this one through without a question.
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    Answer("SaveProjectDiscardButton");
    ASSERT_TRUE(WaitFor([&] { return m_closings == 1; }));
    EXPECT_FALSE(m_editorOpenAtShutdown);
    // Nothing was saved, so not even the folder for projects was made.
    EXPECT_FALSE(std::filesystem::exists(Projects()));
}

TEST_F(EditorQuitTest, QuittingWithSaveKeepsTheProjectBeforeClosing) {
    OpenEdited();
    Window().close();
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    Answer("SaveProjectSaveButton");
    // The quit goes on once the project is written, so the limit is longer than for a plain close.
    ASSERT_TRUE(WaitFor([&] { return m_closings == 1; }, std::chrono::seconds(60)));
    EXPECT_FALSE(m_editorOpenAtShutdown);
    // The project's folder is named after the picture's title, as no other name was given.
    EXPECT_TRUE(std::filesystem::exists(Projects() / "M 94" / "project.json"));
}

TEST_F(EditorQuitTest, QuittingDuringAProjectSaveWaitsForItThenCloses) {
    EditorViewModel& model = OpenEdited();
    // The save is under way until the UI thread takes its end: the quit comes first.
    ASSERT_TRUE(model.SaveProjectAsync(QStringLiteral("Held")));
    // Comes before the event loop has turned, so the save cannot have reported its end yet and the
    // quit has to wait for it.
    Window().close();
    EXPECT_EQ(m_closings, 0) << "the quit waits for the save";
    EXPECT_TRUE(Window().isVisible());
    ASSERT_TRUE(WaitFor([&] { return m_closings == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(ProjectDialog(), nullptr) << "a saved project leaves nothing to ask";
    EXPECT_TRUE(std::filesystem::exists(Projects() / "Held" / "project.json"));
    // No partly written file is left beside the project: the quit did not cut the save short.
    EXPECT_FALSE(std::filesystem::exists(Projects() / "Held" / "project.json.part"));
}

} // namespace
} // namespace halvorn::app::testing
