/*
 * Drives the whole editor window with simulated mouse, wheel and key input and compares what the
 * QML items show with what the editor model holds. The fixture builds a model, hands it to a
 * window controller, loads the QML window over that controller and waits for the first settled
 * preview. Longer work runs on a thread pool and reports back through the event loop, so its
 * results are polled for with a time limit. Items are found by object name, and the window has to
 * be destroyed before the controller it is bound to.
 */
#include "ClickPoint.h"
#include "EscapedErrors.h"
#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "settings/AppSettings.h"
#include "support/FileBytes.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"
#include "viewmodels/ManualServices.h"
#include "viewmodels/common/QtServices.h"
#include "viewmodels/common/SettingsSaver.h"
#include "viewmodels/editor/EditorFileSource.h"
#include "viewmodels/editor/EditorViewModel.h"
#include "window/EditCanvasItem.h"
#include "window/EditorWindowController.h"
#include "window/ShownItem.h"
#include "window/Theme.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

using namespace std::chrono_literals;

// A colour sky with a gradient and a few bright stars.
LinearPicture Sky(int width, int height) {
    // The planes differ by a fixed offset, so the sky has a colour, and they share one gradient
    // that rises from left to right. In plane 2, halfway across, the value is 0.05 + 0.02 × 2 +
    // 0.1 × 0.5 = 0.14. Tests that want a mono picture cut the planes down to one afterwards.
    LinearPicture picture{.Width = width, .Height = height};
    for (int p = 0; p < 3; ++p) {
        // The cast comes before the multiplication so that the product is formed in std::size_t
        // and not in int.
        std::vector<float> plane(static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                plane[static_cast<std::size_t>(y) * width + x] =
                    0.05f + 0.02f * static_cast<float>(p) + 0.1f * static_cast<float>(x) / static_cast<float>(width);
            }
        }
        // The star places come from two multipliers wrapped into the picture, so they are the same
        // at each run and stay in range for any size above zero. At 300 × 200, star 10 lands on
        // row 370 % 200 = 170 and column 530 % 300 = 230. The same places get 0.95 in all three
        // planes, which makes the stars white against the tinted sky.
        for (int star = 0; star < 40; ++star) {
            plane[static_cast<std::size_t>((star * 37) % height) * width + (star * 53) % width] = 0.95f;
        }
        picture.Planes.push_back(std::move(plane));
    }
    return picture;
}

// Qt's message handler is a plain function pointer that cannot carry the fixture along, so the
// handler and the fixture meet in this function's static list. It outlives the single test, which
// is why the constructor empties it.
std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

// Debug and info messages are dropped; warnings and anything graver are kept. The text is only
// stored here and turned into test failures in the fixture's destructor, so a warning does not cut
// a test short.
void CatchWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        Warnings().push_back(message.toStdString());
    }
}

// The editor window loaded from the Veldrin module over a real editor model on the program's pool. Every Qt
// warning printed while it lives fails the test.
class EditorWindowTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so what Qt prints while the services and
    // the QML engine are constructed still goes to the earlier handler. The list is emptied before
    // the new handler goes in, so that nothing left from another test counts against this one.
    EditorWindowTest() {
        Warnings().clear();
        m_previous = qInstallMessageHandler(CatchWarnings);
    }
    // The order matters: the window goes before the controller its bindings read, and both go
    // while the handler is still in place, so a warning printed during teardown also fails the
    // test. ADD_FAILURE is used because the fatal assertions of GoogleTest return from the
    // function and cannot stand in a destructor.
    ~EditorWindowTest() override {
        m_window.reset();
        m_controller.reset();
        qInstallMessageHandler(m_previous);
        for (const auto& warning : Warnings()) {
            ADD_FAILURE() << "Qt warning: " << warning;
        }
    }

    // The default picture is larger than the 1500 × 920 window, so fitting it has to shrink it,
    // and at a zoom of 1 there is still picture outside the view to pan to. Most tests ask for 600
    // × 400 instead, which leaves less to render.
    void Open(int width = 2400, int height = 1600, double scale = 1.0) {
        Open(EditorSource{.Title = "M 94", .Detail = "/night/M 94", .FileStem = "m94", .Picture = Sky(width, height)},
             scale);
    }
    // The fatal assertions in here return from Open alone; the test that called it goes on after
    // the failure is recorded. The source is taken by value and moved into the model, so a test
    // that opens several pictures builds a new one for each call.
    void Open(EditorSource source, double scale = 1.0) {
        const ViewModelServices real = m_services.Services();
        // The hand-driven timers replace one service and leave the dispatcher, the pool and the
        // clock real. The choice is made here, at construction, so m_handTimers has no effect on a
        // model that already exists.
        auto model = std::make_unique<EditorViewModel>(
            EditorOpening::Prepare(std::move(source)),
            EditorServices{m_handTimers ? ViewModelServices{real.Dispatcher, real.Pool, real.Clock, m_timers} : real,
                           m_saver, m_night, NumberCulture::Invariant()});
        // The controller takes ownership of the model, and Model() reaches it through the
        // controller from here on. A reference to the model is therefore good for as long as this
        // controller lives.
        m_controller = std::make_unique<EditorWindowController>(std::move(model), scale);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        new Theme(m_night, m_engine);
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Veldrin/qml/editor/EditorWindow.qml")));
        // The controller is passed as an initial property so that it is there when the window's
        // bindings are first evaluated; set afterwards, they would first run against null and
        // print warnings, which fail the test. The cast gives null when loading failed or the root
        // is no window, and the next assertion then prints the component's errors. An object
        // created this way belongs to the caller, hence the unique_ptr.
        m_window.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(m_controller.get()))}})));
        ASSERT_NE(m_window, nullptr) << component.errorString().toStdString();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Both conditions are needed: a preview can be shown while a newer one is still being
        // rendered. With hand timers each poll moves them on by 100 ms, since the settling delay
        // would otherwise not run out and the wait would end at its limit. The limit itself is
        // measured on the real steady clock, so manual timers do not stretch it.
        ASSERT_TRUE(WaitFor([&] {
            if (m_handTimers) {
                m_timers.Advance(100ms); // the view's settling delay
            }
            return !Model().View()->ShownPreview().isNull() && Model().RenderSettled();
        }));
    }
    // The editor's timers then move only when the test advances them; the rest of its services stay real.
    void OpenWithHandTimers(int width, int height) {
        // The flag has to be set before Open, which reads it when it puts the model's services
        // together.
        m_handTimers = true;
        Open(width, height);
    }

    EditorViewModel& Model() const { return *m_controller->Model(); }
    // Needs an opened window with one item named Canvas of this type, since the result is
    // dereferenced at once. The reference belongs to the window and must not be kept past
    // m_window.reset().
    EditCanvasItem& Canvas() const { return *qobject_cast<EditCanvasItem*>(Item("Canvas")); }

    // Walks the visual tree depth first, a parent before its children, and goes on below a match,
    // so nested items of the same name are found too. Hidden items are included. Objects that are
    // no items, such as the file pickers, are not in childItems(), which is why Dialog() searches
    // in another way.
    static void Collect(QQuickItem* root, const QString& name, QList<QQuickItem*>& found) {
        if (root->objectName() == name) {
            found.push_back(root);
        }
        for (QQuickItem* child : root->childItems()) {
            Collect(child, name, found);
        }
    }
    // The result is a snapshot of raw pointers. A list that rebuilds its rows destroys the old
    // ones, so tests call this again after a change instead of keeping the list.
    QList<QQuickItem*> Items(const QString& name) const {
        QList<QQuickItem*> found;
        Collect(m_window->contentItem(), name, found);
        return found;
    }
    // Exactly one match is expected. A missing item records a failure and gives nullptr;
    // duplicates record a failure and give the first. It is therefore no way to ask whether
    // something is absent, and polling it for an item still to come would record a failure at each
    // try; Items and ShownItem serve for that.
    QQuickItem* Item(const QString& name) const {
        const auto found = Items(name);
        EXPECT_EQ(found.size(), 1) << name.toStdString();
        return found.isEmpty() ? nullptr : found.first();
    }
    // The scene position includes the interface scale set on an ancestor, so a point in an item's
    // own coordinates lands in the right place even when the content is drawn at 1.25.
    QPointF InWindow(const QQuickItem& item, QPointF local) const { return item.mapToScene(local); }
    void Click(QQuickItem& item, QPointF local, Qt::MouseButton button = Qt::LeftButton) const {
        QTest::mouseClick(m_window.get(), button, Qt::NoModifier, halvorn::testing::ClickPoint(item, local));
    }
    // Presses the middle of the item. The null check returns from this helper alone, so the test
    // goes on with its own expectations after a missing item.
    void Click(QQuickItem* item) const {
        ASSERT_NE(item, nullptr);
        Click(*item, QPointF(item->width() / 2, item->height() / 2));
    }
    // Qt counts a wheel turn in eighths of a degree and a usual notch is 15 degrees, hence 120 per
    // notch. sendEvent delivers the event before it returns, so the new zoom can be read on the
    // next line without waiting.
    void Wheel(const QQuickItem& item, QPointF local, int notches) const {
        const QPointF at = InWindow(item, local);
        QWheelEvent wheel(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_window.get(), &wheel);
    }
    // The condition is tried before the clock is looked at, so one that already holds costs no
    // wait, and one that comes true during the last pause still counts. qWait runs the event loop
    // between tries; a plain sleep would block the very thread that the pool's results come back
    // to. The caller has to check the result, as running out of time records no failure here.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 30s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            QTest::qWait(10);
        }
        return true;
    }
    // The one shown item of this name (a picker's parts stay in the window, hidden, once it closed), or nullptr.
    QQuickItem* ShownItem(const QString& name) const {
        // isVisible() also takes hidden ancestors into account, so the parts of a closed popup are
        // passed over. Unlike Item, this stays silent when nothing matches, which makes it fit for
        // waiting until something appears or goes away.
        for (QQuickItem* item : Items(name)) {
            if (item->isVisible()) {
                return item;
            }
        }
        return nullptr;
    }
    // Whether the item's place in the window stays the same over a few frames (an unfolding card has ended).
    bool StopsMoving(const QQuickItem& item) const { return halvorn::testing::StandsStill(item); }
    // Replaces a text box's text by typing, as the user does.
    void TypeInto(QQuickItem& box, const QString& text) const {
        // Ctrl+A selects the old text and the first typed character replaces it. An empty text
        // would therefore leave the old one standing, merely selected. The characters go through
        // Latin-1, so a character outside it would be typed as a question mark.
        box.forceActiveFocus();
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : text.toLatin1()) {
            QTest::keyClick(m_window.get(), c);
        }
    }
    // A button's click as its handler takes it, wherever the button is scrolled to.
    void Press(const char* name) const {
        // This raises the clicked signal directly and skips hit testing, so it reaches a button
        // that is scrolled out of view, but also one that is disabled. The button does not toggle
        // itself either: a checked state seen after it comes from what the handler did to the
        // model, not from the press.
        QQuickItem* button = Item(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(QMetaObject::invokeMethod(button, "clicked")) << name;
    }
    int HistoryRows() const { return static_cast<int>(Items(QStringLiteral("HistoryRow")).size()); }

    // The order of these fields is the order of construction, and the reverse order of
    // destruction. The saver takes the settings and the services, so both stand above it; the
    // controller and the window stand below the engine, so the engine is still there when they go.
    // The user folders come first and thus outlast the settings.
    halvorn::testing::UserFolders m_folders;
    QtServices m_services;
    halvorn::testing::ManualServices m_timers;
    // Set by OpenWithHandTimers alone, and read when a model is built and while Open waits for the
    // first preview.
    bool m_handTimers = false;
    AppSettings m_settings;
    SettingsSaver m_saver{m_settings, m_services};
    NightVision m_night{false};
    QQmlEngine m_engine;
    std::unique_ptr<EditorWindowController> m_controller;
    std::unique_ptr<QQuickWindow> m_window;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(EditorWindowTest, OpensWithItsColumnsAndThePictureFittedAndCentred) {
    Open();
    EXPECT_EQ(m_window->title(), QStringLiteral("Veldrin · Edit"));
    EXPECT_EQ(m_window->size(), QSize(1500, 920));
    for (const char* name :
         {"Scaler", "HistoryColumn", "HistoryScroll", "UndoButton", "RedoButton", "Centre", "TitleText", "FitButton",
          "ActualButton", "BeforeToggle", "PictureFrame", "Canvas", "CompareBadge", "PixelReadout", "PixelText",
          "FullScreenHint", "BusyStrip", "BusyStatusText", "BusyProgress", "CancelButton", "Inspector", "LayerBar",
          "PictureLayerButton", "StarsLayerButton", "ShowStarsCheck", "LookTabButton", "ToolsTabButton",
          "FrameTabButton", "InspectorScroll", "LookTab", "ToolsTab", "FrameTab", "CurvesCard", "CurvesFoldButton",
          "CurvesResetLink", "CurveMasterButton", "CurveRedButton", "CurveGreenButton", "CurveBlueButton",
          "Curves"}) {
        // Hidden items are found as well, so the list holds for tabs and bars that are not on
        // screen yet. Item already records a failure unless there is exactly one match, so a name
        // used twice is caught along with a missing one.
        EXPECT_NE(Item(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(Item("TitleText")->property("text").toString(), QStringLiteral("M 94"));
    EXPECT_FALSE(Item("LayerBar")->isVisible()) << "no stars layer";
    // The opened picture counts as the first history step, so the history starts with one row.
    // Later counts build on that: one edit makes two.
    EXPECT_EQ(HistoryRows(), 1);
    EditCanvasItem& canvas = Canvas();
    EXPECT_TRUE(canvas.fitMode());
    EXPECT_NEAR(canvas.zoom(), canvas.View().FitScale(), 1e-12);
    const QRectF picture = canvas.pictureRect();
    // The centre may be off by half a pixel, since the picture's place can be rounded to whole
    // pixels.
    EXPECT_NEAR(picture.center().x(), canvas.width() / 2, 0.5);
    EXPECT_NEAR(picture.center().y(), canvas.height() / 2, 0.5);
    EXPECT_TRUE(Item("LookTabButton")->property("checked").toBool());
    EXPECT_TRUE(Item("PictureLayerButton")->property("checked").toBool());
}

TEST_F(EditorWindowTest, WheelDoubleClickFitAndOneToOneMoveTheView) {
    Open();
    EditCanvasItem& canvas = Canvas();
    const double fit = canvas.zoom();
    // The pointer stands away from the middle on purpose: at the centre, zooming about the pointer
    // and zooming about the view's centre would look the same. The image point beneath it is noted
    // first and has to be beneath it still after the notch, which multiplies the zoom by 1.25.
    const QPointF pointer = canvas.pictureRect().center() + QPointF(100, 50);
    const QPointF under = canvas.View().ToImage(pointer);
    Wheel(canvas, pointer, 1);
    EXPECT_NEAR(canvas.zoom(), fit * 1.25, 1e-9);
    EXPECT_NEAR(canvas.View().ToImage(pointer).x(), under.x(), 1e-6);
    EXPECT_FALSE(canvas.fitMode());
    Click(Item("FitButton"));
    EXPECT_NEAR(canvas.zoom(), fit, 1e-12);
    EXPECT_TRUE(canvas.fitMode());
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, InWindow(canvas, pointer).toPoint());
    // Zoom counts window units per image pixel. On a screen with a pixel ratio of 2 the double
    // click is expected to give 0.5, where one image pixel covers one pixel of the screen; with a
    // ratio of 1 it gives 1.
    EXPECT_NEAR(canvas.zoom(), 1.0 / m_window->effectiveDevicePixelRatio(), 1e-9);
    // Zoomed in, the visible part is rendered sharp over the preview a moment later.
    EXPECT_TRUE(WaitFor([&] { return !Model().View()->ShownCrop().isNull() && canvas.cropRect().width() > 0; }));
    // The same double click goes the other way when the view is zoomed in: it returns to the
    // fitted zoom noted at the start.
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, InWindow(canvas, pointer).toPoint());
    EXPECT_NEAR(canvas.zoom(), fit, 1e-12);
    Click(Item("ActualButton"));
    EXPECT_NEAR(canvas.zoom(), 1.0, 1e-9);
    // Dragging pans; the part in view follows.
    const QRectF before = canvas.visibleRect();
    // At a zoom of 1 a drag of 60 by 40 in the window is the same distance in the picture. The
    // picture follows the pointer to the right and down, so the part in view moves left and up and
    // its corner gets smaller by those amounts.
    const QPointF start = InWindow(canvas, {canvas.width() / 2, canvas.height() / 2});
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, start.toPoint());
    QTest::mouseMove(m_window.get(), (start + QPointF(60, 40)).toPoint());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, (start + QPointF(60, 40)).toPoint());
    EXPECT_NEAR(canvas.visibleRect().x(), before.x() - 60, 1e-6);
    EXPECT_NEAR(canvas.visibleRect().y(), before.y() - 40, 1e-6);
}

TEST_F(EditorWindowTest, ThePixelReadoutColoursLoneChannelLabelsOnly) {
    using Run = EditorWindowController::PixelRun;
    // A run holds a piece of text and a channel: 0, 1 or 2 for a lone R, G or B, and -1 for plain
    // text. Joined together, the runs give the text back unchanged, spaces included. The later
    // cases set the limits: letters inside a word such as RGB or Red are no labels, neither is the
    // R in xR, nor a B with nothing after it. An empty text gives no runs at all.
    EXPECT_EQ(EditorWindowController::PixelRuns(QStringLiteral("x 12  R 0.5 G 0.25 B 1")),
              (std::vector<Run>{{"x 12  ", -1}, {"R", 0}, {" 0.5 ", -1}, {"G", 1}, {" 0.25 ", -1}, {"B", 2},
                                {" 1", -1}}));
    EXPECT_EQ(EditorWindowController::PixelRuns(QStringLiteral("RGB 4 Red 3")),
              (std::vector<Run>{{"RGB 4 Red 3", -1}}));
    EXPECT_EQ(EditorWindowController::PixelRuns(QStringLiteral("R 1")), (std::vector<Run>{{"R", 0}, {" 1", -1}}));
    EXPECT_TRUE(EditorWindowController::PixelRuns(QString()).empty());
    EXPECT_EQ(EditorWindowController::PixelRuns(QStringLiteral("xR 1 B")), (std::vector<Run>{{"xR 1 B", -1}}));

    Open(600, 400);
    EditCanvasItem& canvas = Canvas();
    QTest::mouseMove(m_window.get(), InWindow(canvas, canvas.pictureRect().center()).toPoint());
    ASSERT_TRUE(WaitFor([&] { return Item("PixelReadout")->isVisible(); }));
    // The text carries its colours as inline styles, so finding the colour codes for red and blue
    // shows that the runs reached the item, without depending on the pixel values.
    const QString text = Item("PixelText")->property("text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("color:#f06a6a"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("color:#6a9bf5"))) << text.toStdString();
}

TEST_F(EditorWindowTest, CurveEditsAreHistoryStepsThatUndoAndARowTakeBack) {
    Open(600, 400);
    Click(Item("CurvesFoldButton"));
    ASSERT_TRUE(Model().Inspector()->CurvesOpen());
    QQuickItem* curves = Item("Curves");
    ASSERT_TRUE(WaitFor([&] { return curves->isVisible() && curves->height() > 100; }));
    // The stretch card above folds as the curves unfold: the plot is pressed once it has stopped moving.
    ASSERT_TRUE(StopsMoving(*curves));
    const QRectF plot = curves->property("plotRect").toRectF();
    // A press away from the points adds one where the press lands.
    Click(*curves, {plot.x() + plot.width() * 0.25, plot.y() + plot.height() * 0.3});
    ASSERT_TRUE(WaitFor([&] { return HistoryRows() == 2; }));
    ASSERT_EQ(Model().Look()->CurrentCurve().Points().size(), 3u);
    EXPECT_NEAR(Model().Look()->CurrentCurve().Points()[1].Y, 0.7, 0.02);
    EXPECT_TRUE(Item("UndoButton")->isEnabled());
    // A right press on it removes it again, once the control shows it (its curve follows the model's a moment later).
    ASSERT_TRUE(WaitFor([&] { return curves->property("curve").toList().size() == 3; }));
    // The plot's rectangle is read again and the point's own values are turned back into a place
    // in the item, with 1 - Y for the flipped axis. Using the stored point and not the first press
    // keeps the right click on target even if the point was placed slightly off.
    const QRectF shownPlot = curves->property("plotRect").toRectF();
    const auto added = Model().Look()->CurrentCurve().Points()[1];
    Click(*curves, {shownPlot.x() + shownPlot.width() * added.X, shownPlot.y() + shownPlot.height() * (1 - added.Y)},
          Qt::RightButton);
    EXPECT_TRUE(WaitFor([&] { return Model().Look()->CurrentCurve().Points().size() == 2u; }));

    Click(Item("CurveGreenButton"));
    EXPECT_EQ(Model().Look()->CurveChannel(), 2);
    EXPECT_TRUE(Item("CurveGreenButton")->property("checked").toBool());
    EXPECT_FALSE(Item("CurveMasterButton")->property("checked").toBool());
    // This press edits the green curve. Its button later carries a dot to mark the change, while
    // the master's label stays plain, because the point added there was removed again.
    Click(*curves, {plot.x() + plot.width() * 0.5, plot.y() + plot.height() * 0.2});
    Click(Item("CurveMasterButton"));
    EXPECT_EQ(Item("CurveGreenButton")->property("text").toString(), QStringLiteral("G \u2022"));
    EXPECT_EQ(Item("CurveMasterButton")->property("text").toString(), QStringLiteral("RGB"));
    Click(Item("CurveMasterButton"));
    EXPECT_TRUE(Item("CurveMasterButton")->property("checked").toBool()) << "a second click keeps it checked";

    // Step numbers start at 0, so with n rows the newest step is n - 1 and one undo leads to n -
    // 2. The undone step keeps its row, as it can still be redone.
    const int steps = HistoryRows();
    Click(Item("UndoButton"));
    EXPECT_EQ(Model().Steps()->StepIndex(), steps - 2);
    // The opening step's row, at the bottom, goes back to the start.
    const auto rows = Items(QStringLiteral("HistoryRow"));
    ASSERT_FALSE(rows.isEmpty());
    // The rows run from the newest at the top to the opening step at the bottom, so the last item
    // stands for step 0. Clicking a row jumps there directly, over all the steps between.
    Click(rows.last());
    EXPECT_EQ(Model().Steps()->StepIndex(), 0);
    // The rows may be drawn anew after the click: read the text from the rows shown now.
    ASSERT_TRUE(WaitFor([&] {
        const auto shown = Items(QStringLiteral("HistoryRow"));
        return !shown.isEmpty() && shown.last()->property("text").toString() == Model().Steps()->Rows().back().Text;
    }));
}

TEST_F(EditorWindowTest, TabsLayersAndCardsStayInStepWithTheModel) {
    Open(600, 400);
    Click(Item("ToolsTabButton"));
    EXPECT_EQ(Model().Inspector()->InspectorTab(), 1);
    EXPECT_TRUE(Item("ToolsTab")->isVisible());
    EXPECT_FALSE(Item("LookTab")->isVisible());
    Click(Item("ToolsTabButton"));
    EXPECT_TRUE(Item("ToolsTabButton")->property("checked").toBool()) << "the checked tab stays checked";
    EXPECT_FALSE(Item("LookTabButton")->property("checked").toBool());
    // The tab number arrives as text. Spaces around it are ignored and numbers out of range are
    // brought to the nearest tab: 7 becomes 2, and -3 becomes 0. Text that is no number, such as a
    // name, leaves the current tab as it is.
    m_controller->OnInspectorTab(QStringLiteral(" 7 "));
    EXPECT_EQ(Model().Inspector()->InspectorTab(), 2);
    m_controller->OnInspectorTab(QStringLiteral("tools"));
    EXPECT_EQ(Model().Inspector()->InspectorTab(), 2);
    m_controller->ShowInspectorTab(-3);
    EXPECT_EQ(Model().Inspector()->InspectorTab(), 0);
    // Without a stars layer, asking for it keeps the picture chosen.
    m_controller->ShowLayer(1);
    EXPECT_TRUE(Item("PictureLayerButton")->property("checked").toBool());
    EXPECT_FALSE(Item("StarsLayerButton")->property("checked").toBool());
    // Opening the curves folds the stretch card; a second click leaves the tab with no open card.
    EXPECT_TRUE(Model().Inspector()->StretchOpen());
    Click(Item("CurvesFoldButton"));
    EXPECT_TRUE(Model().Inspector()->CurvesOpen());
    EXPECT_FALSE(Model().Inspector()->StretchOpen());
    Click(Item("CurvesFoldButton"));
    EXPECT_FALSE(Model().Inspector()->CurvesOpen());
    EXPECT_FALSE(Item("Curves")->isVisible());
}

TEST_F(EditorWindowTest, TheInterfaceScaleScalesTheContentNotTheWindow) {
    Open(600, 400, 1.25);
    // The window keeps its size while the content inside is laid out smaller and drawn larger:
    // 1500 / 1.25 = 1200 units wide, which covers the full 1500 again after scaling.
    EXPECT_EQ(m_window->size(), QSize(1500, 920));
    EXPECT_DOUBLE_EQ(Item("Scaler")->scale(), 1.25);
    EXPECT_NEAR(Item("Scaler")->width(), 1500 / 1.25, 1e-9);
    // Content shown outside the layout takes the same scale.
    QVariant scale;
    ASSERT_TRUE(QMetaObject::invokeMethod(m_window.get(), "contentScale", Q_RETURN_ARG(QVariant, scale)));
    EXPECT_DOUBLE_EQ(scale.toDouble(), 1.25);
}

// The shared M 94 night stacked by hvtool: a real colour picture, taller than wide, opened from its file.
TEST_F(EditorWindowTest, TheM94StackOpensFittedReadsItsColoursAndTakesACurve) {
    const std::string folder = halvorn::testing::SharedDataFolder("osc-m94");
    if (folder.empty()) {
        GTEST_SKIP() << "the shared M 94 frames are absent";
    }
    const halvorn::testing::TempDir out;
    std::vector<std::string> frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        frames.push_back(entry.path().string());
    }
    // A directory iterator gives its entries in no fixed order, so the paths are sorted to hand
    // the frames to the stacking tool in the same order at each run.
    std::sort(frames.begin(), frames.end());
    std::vector<std::string> arguments{"stack", "--out", (out / "m94.fits").string(), "--min-matches", "8"};
    arguments.insert(arguments.end(), frames.begin(), frames.end());
    // The tool runs as a process of its own, and its error output is shown if it does not exit
    // with 0. The temporary folder holding the result stays until the test ends, while the editor
    // has the picture open.
    const auto stack = halvorn::testing::RunProcess(HVTOOL_PATH, arguments);
    ASSERT_EQ(stack.ExitCode, 0) << stack.Errors;
    Open(EditorSourceFromFiles({.Picture = out / "m94.fits"}));
    ASSERT_TRUE(Model().IsColour());
    ASSERT_GT(Model().ImageHeight(), Model().ImageWidth());

    // Taller than the view is wide for it: fitted to the height, centred across.
    EditCanvasItem& canvas = Canvas();
    const QRectF picture = canvas.pictureRect();
    EXPECT_TRUE(canvas.fitMode());
    // Filling the full height shows that the height was the limiting side. The margin on the left
    // then has to equal the one on the right, which is the canvas width less the picture's right
    // edge.
    EXPECT_NEAR(picture.height(), canvas.height(), 1e-6);
    EXPECT_NEAR(picture.left(), canvas.width() - picture.right(), 1e-6);

    // The galaxy's core sits near the middle: the readout there colours its channel labels.
    QTest::mouseMove(m_window.get(), InWindow(canvas, picture.center()).toPoint());
    ASSERT_TRUE(WaitFor([&] { return Item("PixelReadout")->isVisible(); }));
    const QString text = Item("PixelText")->property("text").toString();
    for (const char* colour : {"color:#f06a6a", "color:#5fd06e", "color:#6a9bf5"}) {
        EXPECT_TRUE(text.contains(QLatin1String(colour))) << text.toStdString();
    }

    // Zoomed in past where the preview turns soft, the visible part is rendered sharp.
    for (int notch = 0; notch < 4; ++notch) {
        // Four notches enlarge the view by 1.25 to the fourth power, about 2.44 times the fitted
        // zoom.
        Wheel(canvas, picture.center(), 1);
    }
    EXPECT_TRUE(WaitFor([&] { return !Model().View()->ShownCrop().isNull() && canvas.cropRect().width() > 0; }));

    // A point raised on the master curve brightens what is shown, as one history step.
    const qint64 shown = Model().View()->ShownPreview().cacheKey();
    Click(Item("CurvesFoldButton"));
    QQuickItem* curves = Item("Curves");
    ASSERT_TRUE(WaitFor([&] { return curves->isVisible() && curves->height() > 100; }));
    const QRectF plot = curves->property("plotRect").toRectF();
    // The press lies at 0.3 of the width and 0.4 of the height from the top, so it maps an input
    // of 0.3 to an output of 0.6. That is above the straight line, which is what brightens the
    // picture.
    Click(*curves, {plot.x() + plot.width() * 0.3, plot.y() + plot.height() * 0.4});
    // The new history row alone is not enough to wait for: the key is compared next, and it
    // belongs to the new picture only once rendering has settled.
    ASSERT_TRUE(WaitFor([&] { return HistoryRows() == 2 && Model().RenderSettled(); }));
    EXPECT_NE(Model().View()->ShownPreview().cacheKey(), shown);
    EXPECT_EQ(Model().Look()->CurrentCurve().Points().size(), 3u);
}

TEST_F(EditorWindowTest, TheCropBarsBoxIsDraggedOnTheCanvasAndApplied) {
    Open(600, 400);
    EditCanvasItem& canvas = Canvas();
    // Greyed before any step, Undo says there is nothing to undo.
    QQuickItem* undo = Item("UndoButton");
    EXPECT_FALSE(undo->isEnabled());
    QTest::mouseMove(m_window.get(), InWindow(*undo, {undo->width() / 2, undo->height() / 2}).toPoint());
    // The tip is attached to the button's parent item, so it is read from there. The QML context
    // is passed along because the name ToolTip has to be resolved through the imports of the QML
    // document; without it the attached property would not be found.
    EXPECT_TRUE(WaitFor([&] {
        return QQmlProperty::read(undo->parentItem(), "ToolTip.visible", qmlContext(undo)).toBool();
    }));
    EXPECT_EQ(QQmlProperty::read(undo->parentItem(), "ToolTip.text", qmlContext(undo)).toString(), "Nothing to undo");
    const double fit = canvas.zoom();
    EXPECT_FALSE(Item("CropBar")->isVisible());
    Click(Item("CropToggle"));
    ASSERT_TRUE(Model().CanvasTools()->IsCropping());
    EXPECT_TRUE(Item("CropBar")->isVisible());
    EXPECT_TRUE(canvas.isCropping());
    EXPECT_LT(canvas.zoom(), fit) << "room for the handles";
    // No border to trim: the default inset, shown on the canvas.
    EXPECT_EQ(Model().CanvasTools()->CropSelection(), QRectF(18, 12, 564, 376));
    EXPECT_EQ(canvas.cropSelection(), Model().CanvasTools()->CropSelection());
    EXPECT_EQ(Item("CropSummaryText")->property("text").toString(), QStringLiteral("564 × 376 px  at (18, 12)"));

    // A corner dragged in is the model's new box.
    const QRectF box = canvas.View().CropScreenRect(canvas.cropSelection());
    const QPointF corner = InWindow(canvas, box.bottomRight());
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, corner.toPoint());
    QTest::mouseMove(m_window.get(), (corner - QPointF(60, 40)).toPoint());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, (corner - QPointF(60, 40)).toPoint());
    // The box the model ended up with is kept, and later steps compare against it instead of
    // against computed numbers. The exact size after the drag depends on the zoom and on rounding
    // the pointer to whole pixels.
    const QRectF dragged = Model().CanvasTools()->CropSelection();
    EXPECT_LT(dragged.width(), 564);
    EXPECT_EQ(canvas.cropSelection(), dragged);

    // Turning the box: the value text in the user's culture, the slider's double-click puts it back.
    Model().CanvasTools()->SetCropRotation(2.5);
    EXPECT_EQ(Item("CropRotationValue")->property("text").toString(), QStringLiteral("+2.5°"));
    EXPECT_DOUBLE_EQ(canvas.cropRotation(), 2.5);
    EXPECT_TRUE(Item("CropZeroButton")->isEnabled());
    QQuickItem* slider = Item("CropRotationSlider");
    // The value just set moves the slider's handle and relays its row: placed first, so the clicks land on it.
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier,
                       halvorn::testing::ClickPoint(*slider, QPointF(slider->width() * 0.8, slider->height() / 2)));
    EXPECT_DOUBLE_EQ(Model().CanvasTools()->CropRotation(), 0);
    EXPECT_FALSE(Item("CropZeroButton")->isEnabled());
    EXPECT_EQ(Model().CanvasTools()->CropSelection(), dragged) << "turned back, the dragged box again";

    Click(Item("ApplyCropButton"));
    // The box can have fractions of a pixel after the drag, while a picture has whole ones, so the
    // width is compared after rounding. Waiting for Busy to end alone could succeed before the
    // crop has taken effect.
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().ImageWidth() == qRound(dragged.width()); }));
    EXPECT_FALSE(Item("CropBar")->isVisible());
    EXPECT_EQ(HistoryRows(), 2);
    EXPECT_TRUE(canvas.fitMode());

    // "Before" is greyed after the crop and says why under the pointer.
    QQuickItem* before = Item("BeforeToggle");
    EXPECT_FALSE(before->isEnabled());
    QQuickItem* beforeTip = before->parentItem();
    const auto tip = [&](const char* name) { return QQmlProperty::read(beforeTip, name, qmlContext(before)); };
    QTest::mouseMove(m_window.get(), InWindow(*before, {before->width() / 2, before->height() / 2}).toPoint());
    EXPECT_TRUE(WaitFor([&] { return tip("ToolTip.visible").toBool(); })) << "the reason shows over the greyed toggle";
    EXPECT_EQ(tip("ToolTip.text").toString(), Model().View()->BeforeTip());
    EXPECT_TRUE(tip("ToolTip.text").toString().startsWith("Off after a crop or a quarter turn"));
}

TEST_F(EditorWindowTest, TheRotateBarTurnsTheWholePicture) {
    Open(600, 400);
    Click(Item("CropToggle"));
    Click(Item("RotateToggle"));
    EXPECT_TRUE(Model().CanvasTools()->RotateActive());
    EXPECT_FALSE(Model().CanvasTools()->IsCropping()) << "one tool at a time";
    EXPECT_TRUE(Item("RotateBar")->isVisible());
    EXPECT_FALSE(Item("CropBar")->isVisible());
    Click(Item("RotateRight90Button"));
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().ImageWidth() == 400; }));
    // The newest step stands first in the model's rows. The text also holds the sizes before and
    // after, with width and height exchanged by the quarter turn.
    EXPECT_EQ(Model().Steps()->Rows().front().Text, QStringLiteral("Rotated 90° clockwise (600 × 400 → 400 × 600 px)"));
    EXPECT_TRUE(Item("RotateBar")->isVisible()) << "the rotate bar stays";
    EXPECT_FALSE(Item("RotateByAngleButton")->isEnabled());
    Model().CanvasTools()->SetStraightenAngle(-3);
    EXPECT_EQ(Item("StraightenAngleValue")->property("text").toString(), QStringLiteral("-3.0°"));
    EXPECT_TRUE(Item("RotateByAngleButton")->isEnabled());
    Click(Item("RotateByAngleButton"));
    // Three steps are expected: the opening, the quarter turn and the turn by an angle. Once
    // applied, the angle goes back to zero, so pressing the button again cannot turn the picture
    // by the same angle twice unnoticed.
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().HistorySteps().size() == 3u; }));
    EXPECT_EQ(Item("StraightenAngleValue")->property("text").toString(), QStringLiteral("0.0°"));
    Click(Item("UndoButton"));
    // Undo takes back the turn by an angle and leaves the quarter turn, so the width is still 400.
    // The result is there at once, without waiting for a run.
    EXPECT_EQ(Model().ImageWidth(), 400);
}

// An error no handler expects escapes the finished run to the application's guard, which reports it; the editor
// comes out of its busy state and goes on working.
TEST_F(EditorWindowTest, AnErrorARunDoesNotCatchIsReportedAndTheWindowStays) {
    struct Case {
        const char* Where;
        bool OnThePool; // thrown by the work, or by the step that shows its result
    };
    const Case cases[] = {{"the work", true}, {"the step on screen", false}};
    Open(600, 400);
    for (const Case& test : cases) {
        // Both cases run through the same lines, so the trace adds to each failure which of the
        // two it belongs to.
        SCOPED_TRACE(test.Where);
        // The guard reports only the first error of each kind a process sees, so every run of the test has its own.
        static int attempt = 0;
        const std::string message =
            "the box lost a corner in " + std::string(test.Where) + " #" + std::to_string(++attempt);
        std::vector<std::filesystem::path> reports;
        CrashReports::SetReportedHandler([&](const std::filesystem::path& report) { reports.push_back(report); });
        // The function given to RunAsync does its work on the pool and returns a step to be run on
        // the screen's thread. The first case throws from the work itself, so no step is returned;
        // the second returns normally and throws from the step, which holds its own copy of the
        // message.
        Model().RunAsync(QStringLiteral("Turning"), [&](const auto&, const auto&, std::stop_token) {
            if (test.OnThePool) {
                throw std::logic_error(message);
            }
            return EditorViewModel::UiStep([message] { throw std::logic_error(message); });
        });
        // The outcome of the wait is kept and checked after the next call, so FailOnEscapedErrors
        // is also reached when no report came.
        const bool reported = WaitFor([&] { return !reports.empty(); });
        testing::FailOnEscapedErrors();
        ASSERT_TRUE(reported);
        ASSERT_EQ(reports.size(), 1u);
        QFile report(QString::fromStdString(reports.front().string()));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("Outcome: The app kept running"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromStdString("std::logic_error: " + message))) << text.toStdString();

        EXPECT_TRUE(m_window->isVisible());
        EXPECT_FALSE(Model().Busy());
        // The number of steps is noted anew in each case, since the history goes on growing
        // through the loop: each case adds two turns, and the expectations count from where it
        // began.
        const auto steps = Model().HistorySteps().size();
        Model().OrientAsync(3);
        ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().HistorySteps().size() == steps + 1; }))
            << "the next turn runs";
        // The rotate bar's buttons, as the user reaches them, turn the picture again as a step of its own.
        Click(Item("RotateToggle"));
        ASSERT_TRUE(Model().CanvasTools()->RotateActive());
        ASSERT_TRUE(Item("RotateRight90Button")->isEnabled());
        // The bar shows at the next layout pass: it is pressed once it has its place, as a user sees it.
        ASSERT_TRUE(StopsMoving(*Item("RotateRight90Button")));
        Click(Item("RotateRight90Button"));
        ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().HistorySteps().size() == steps + 2; }))
            << "a turn from the rotate bar runs";
        // The rotate bar and the crop tool are switched off again at the end, so that the second
        // case starts with no tool in use, as the first did.
        Click(Item("RotateToggle"));
        Click(Item("CropToggle"));
        EXPECT_TRUE(Model().CanvasTools()->IsCropping()) << "the window still takes clicks";
        Model().CanvasTools()->SetCropping(false);
    }
}

TEST_F(EditorWindowTest, KeysSwitchTheToolsFullScreenThePeekAndTheHistory) {
    Open(600, 400);
    // The window has to be the active one before keys are held, since the editor lets go of a held
    // peek or pan when it loses the foreground. Without this the backslash part could fail for
    // reasons outside the test.
    m_window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_window.get(), key, modifiers);
    };
    press(Qt::Key_C);
    EXPECT_TRUE(Model().CanvasTools()->IsCropping());
    press(Qt::Key_R);
    EXPECT_TRUE(Model().CanvasTools()->RotateActive());
    EXPECT_FALSE(Model().CanvasTools()->IsCropping());
    press(Qt::Key_Escape);
    EXPECT_FALSE(Model().CanvasTools()->RotateActive());

    // Full screen: the picture alone with the hint; a second entry after leaving shows the hint again.
    press(Qt::Key_F11);
    EXPECT_TRUE(Model().View()->Presenting());
    // The model's state changes with the key, but the change of the window itself goes through the
    // window system and arrives later, so this one is waited for.
    EXPECT_TRUE(WaitFor([&] { return m_window->visibility() == QWindow::FullScreen; }));
    EXPECT_TRUE(Item("FullScreenHint")->isVisible());
    EXPECT_FALSE(Item("Inspector")->isVisible());
    press(Qt::Key_C);
    EXPECT_FALSE(Model().CanvasTools()->IsCropping()) << "no tool keys in full screen";
    press(Qt::Key_Escape);
    EXPECT_FALSE(Model().View()->Presenting());
    EXPECT_FALSE(Item("FullScreenHint")->isVisible());
    EXPECT_TRUE(WaitFor([&] { return m_window->visibility() == QWindow::Windowed; }));
    // F both enters and leaves full screen, whereas the round before entered with F11 and left
    // with Escape.
    press(Qt::Key_F);
    EXPECT_TRUE(Item("FullScreenHint")->isVisible());
    press(Qt::Key_F);
    EXPECT_TRUE(WaitFor([&] { return Canvas().fitMode() && Item("Inspector")->isVisible(); }));

    // The peek shows the opening picture while the key is down.
    QTest::keyPress(m_window.get(), Qt::Key_Backslash);
    EXPECT_TRUE(Model().View()->ComparingOriginal());
    EXPECT_TRUE(m_controller->PeekHeld());
    QTest::keyRelease(m_window.get(), Qt::Key_Backslash);
    EXPECT_FALSE(Model().View()->ComparingOriginal());

    // Ctrl+Z and Ctrl+Y go through the history; with nothing to undo the key is still taken.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Model().Steps()->StepIndex(), 0);
    Model().OrientAsync(3);
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy(); }));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Model().Steps()->StepIndex(), 0);
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Model().Steps()->StepIndex(), 1);
}

TEST_F(EditorWindowTest, TheFullScreenHintGoesAfterItsTimeAndAnEarlierEntryHidesNothing) {
    OpenWithHandTimers(600, 400);
    m_window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // The controller's flag and the item's visibility are asked for together, so a binding that
    // does not follow the flag fails the test as well.
    const auto hint = [&] { return m_controller->FullScreenHintShown() && Item("FullScreenHint")->isVisible(); };
    constexpr auto shown = EditorWindowController::FullScreenHintTime;

    QTest::keyClick(m_window.get(), Qt::Key_F11);
    EXPECT_TRUE(hint());
    // Stopping 1 ms short and then taking that last step pins the hint's time exactly. This works
    // because the timers move only by Advance; on a real clock such a check would depend on the
    // machine's load.
    m_timers.Advance(shown - 1ms);
    EXPECT_TRUE(hint());
    m_timers.Advance(1ms);
    EXPECT_FALSE(hint()) << "the hint goes after its time while the picture stays full screen";
    EXPECT_TRUE(Model().View()->Presenting());

    // Out and in again before the first entry's time is up: that time passing leaves the second entry's hint.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    // Two entries overlap on purpose, which needs a hint time above 1.5 s. If it were 4 s, the
    // first entry's time would end at 4 s and the second's, begun at 1.5 s, at 5.5 s. The hint has
    // to survive the first moment and go at the second, so a timer left from an earlier entry must
    // not act on a later one.
    m_timers.Advance(1500ms);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_FALSE(hint()) << "leaving full screen takes the hint away at once";
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    EXPECT_TRUE(hint());
    m_timers.Advance(shown - 1500ms);
    EXPECT_TRUE(hint()) << "the earlier entry's time hid the later entry's hint";
    m_timers.Advance(1500ms - 1ms);
    EXPECT_TRUE(hint());
    m_timers.Advance(1ms);
    EXPECT_FALSE(hint());

    // Leaving before the time is up: the time passing later shows nothing again.
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QTest::keyClick(m_window.get(), Qt::Key_F11);
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    m_timers.Advance(shown);
    EXPECT_FALSE(hint());
    EXPECT_FALSE(Model().View()->Presenting());
}

TEST_F(EditorWindowTest, TheStretchCardShowsTheRowsOfTheLayerBeingEdited) {
    struct Case {
        const char* What;
        int Planes;
        bool Stars;
        std::vector<const char*> Shown;
        std::vector<const char*> Hidden;
        const char* BrightnessLabel;
    };
    const Case cases[] = {
        {"colour",
         3,
         false,
         {"StretchModeIndexBox", "BrightnessSlider", "BlackClipSlider", "WhiteSlider", "HighlightCompressSlider",
          "ColorKeepSlider", "ChannelStretchSlider"},
         {"CoreSoftnessSlider", "StarReduceSlider", "StarReduceModeBox", "OpacitySlider"},
         "Background"},
        {"mono",
         1,
         false,
         {"StretchModeIndexBox", "BrightnessSlider", "BlackClipSlider", "WhiteSlider", "HighlightCompressSlider"},
         {"ColorKeepSlider", "ChannelStretchSlider", "CoreSoftnessSlider", "StarReduceSlider", "OpacitySlider"},
         "Background"},
        {"the stars layer",
         3,
         true,
         {"BrightnessSlider", "WhiteSlider", "HighlightCompressSlider", "ColorKeepSlider", "CoreSoftnessSlider",
          "StarReduceSlider", "StarReduceModeBox", "OpacitySlider"},
         {"BlackClipSlider", "ChannelStretchSlider"},
         "Star brightness"},
    };
    for (const Case& c : cases) {
        LinearPicture picture = Sky(300, 200);
        // Cutting the planes down to one makes the picture mono; keeping three leaves it in
        // colour.
        picture.Planes.resize(static_cast<std::size_t>(c.Planes));
        EditorSource source{.Title = "M 94", .FileStem = "m94", .Picture = std::move(picture)};
        if (c.Stars) {
            // The stars layer has the same size as the picture it lies over. Its label is set
            // together with it.
            source.Stars = Sky(300, 200);
            source.StarsLabel = "stars";
        }
        Open(std::move(source));
        if (c.Stars) {
            Click(Item("StarsLayerButton"));
            ASSERT_TRUE(Model().StarsActive()) << c.What;
        }
        for (const char* name : c.Shown) {
            // Visibility here follows the item's own state and that of its ancestors, not the
            // scroll position, so a row further down the inspector still counts as shown.
            EXPECT_TRUE(Item(QString::fromLatin1(name))->isVisible()) << c.What << ": " << name;
        }
        for (const char* name : c.Hidden) {
            EXPECT_FALSE(Item(QString::fromLatin1(name))->isVisible()) << c.What << ": " << name;
        }
        EXPECT_EQ(Item("BrightnessLabel")->property("text").toString(), QString::fromLatin1(c.BrightnessLabel));
        // Open puts a new controller in place before it replaces the window. The old window is
        // therefore destroyed here first, or it would stay bound for a moment to a controller that
        // is gone.
        m_window.reset();
        m_controller.reset();
    }
}

TEST_F(EditorWindowTest, TheToneAndContrastCardsShowTheRowsThatApply) {
    struct Case {
        const char* What;
        int Planes;
        bool Stars;
        std::vector<const char*> Shown;
        std::vector<const char*> Hidden;
    };
    const Case cases[] = {
        {"mono", 1, false, {"ContrastSlider", "ToneCard"},
         {"TemperatureSlider", "TintSlider", "SaturationSlider", "ScnrAmountSlider", "ScnrModeBox",
          "HaloMagentaSlider"}},
        {"colour",
         3,
         false,
         {"TemperatureSlider", "TintSlider", "ContrastSlider", "SaturationSlider", "ScnrAmountSlider", "ScnrModeBox",
          "ToneCard"},
         {"HaloMagentaSlider"}},
        {"the stars layer", 3, true, {"HaloMagentaSlider", "ContrastSlider"}, {"ToneCard"}},
    };
    for (const Case& c : cases) {
        // Here too the number of planes decides between mono and colour, and with it whether rows
        // such as temperature, tint and saturation apply.
        LinearPicture picture = Sky(300, 200);
        picture.Planes.resize(static_cast<std::size_t>(c.Planes));
        EditorSource source{.Title = "M 94", .FileStem = "m94", .Picture = std::move(picture)};
        if (c.Stars) {
            source.Stars = Sky(300, 200);
            source.StarsLabel = "stars";
        }
        Open(std::move(source));
        if (c.Stars) {
            Click(Item("StarsLayerButton"));
        }
        // The card may lie below the inspector's fold; its fold button's handler opens it (the settings remember
        // it open from the case before).
        if (!Model().Inspector()->ContrastOpen()) {
            m_controller->OnFoldTool(QStringLiteral("contrast"));
        }
        ASSERT_TRUE(Model().Inspector()->ContrastOpen()) << c.What;
        for (const char* name : c.Shown) {
            EXPECT_TRUE(Item(QString::fromLatin1(name))->isVisible()) << c.What << ": " << name;
        }
        for (const char* name : c.Hidden) {
            EXPECT_FALSE(Item(QString::fromLatin1(name))->isVisible()) << c.What << ": " << name;
        }
        m_window.reset();
        m_controller.reset();
    }
}

TEST_F(EditorWindowTest, ToneAndContrastValuesReadInTheirFormats) {
    Open(600, 400);
    Click(Item("ToneFoldButton"));
    ASSERT_TRUE(Item("ShadowsSlider")->isVisible());
    struct Case {
        const char* Value;
        std::function<void(EditorViewModel&)> Set;
        const char* Text;
    };
    // The signed values show a plus or a minus, and a value that rounds to zero loses its sign:
    // 0.004 reads as 0% and -0.004 as 0, not as -0.00. The unsigned amounts have a space before
    // the percent sign, as in 100 %.
    const Case cases[] = {
        {"ShadowsValue", [](EditorViewModel& m) { m.Look()->SetShadows(0.25); }, "+25%"},
        {"ShadowsValue", [](EditorViewModel& m) { m.Look()->SetShadows(-1); }, "-100%"},
        {"HighlightsValue", [](EditorViewModel& m) { m.Look()->SetHighlights(0.004); }, "0%"},
        {"DarkStructuresValue", [](EditorViewModel& m) { m.Look()->SetDarkStructures(1); }, "100 %"},
        {"TemperatureValue", [](EditorViewModel& m) { m.Look()->SetTemperature(-0.25); }, "-25%"},
        {"ContrastValue", [](EditorViewModel& m) { m.Look()->SetContrast(0.3); }, "+0.30"},
        {"ContrastValue", [](EditorViewModel& m) { m.Look()->SetContrast(-0.004); }, "0"},
        {"SaturationValue", [](EditorViewModel& m) { m.Look()->SetSaturation(1); }, "1.00"},
    };
    for (const Case& c : cases) {
        // The value goes straight into the model and the text is read on the next line, so the
        // label has to follow its binding at once, with no event loop in between.
        c.Set(Model());
        EXPECT_EQ(Item(QString::fromLatin1(c.Value))->property("text").toString(), QString::fromUtf8(c.Text))
            << c.Value << " " << c.Text;
    }
}

TEST_F(EditorWindowTest, TheByColourCardShowsOnePageOfSixBandsInColourOnly) {
    Open(600, 400);
    m_controller->OnFoldTool(QStringLiteral("bycolor"));
    ASSERT_TRUE(Model().Inspector()->ByColorOpen());
    EXPECT_TRUE(Item("ByColorCard")->isVisible());
    EXPECT_TRUE(Item("SatRedSlider")->isVisible());
    EXPECT_FALSE(Item("HueRedSlider")->isVisible());
    EXPECT_EQ(Item("SatCyanValue")->property("text").toString(), QStringLiteral("1.00"));
    Click(Item("HueHueToggle"));
    // Pages are counted from 0 and the hue page is number 2. The sliders of the other pages stay
    // in the window but are hidden, which is why both kinds can be looked up by name.
    EXPECT_EQ(Model().Look()->ByColorPage(), 2);
    EXPECT_TRUE(Item("HueHueToggle")->property("checked").toBool());
    EXPECT_FALSE(Item("HueSaturationToggle")->property("checked").toBool());
    EXPECT_TRUE(Item("HueMagentaSlider")->isVisible());
    EXPECT_FALSE(Item("SatMagentaSlider")->isVisible());
    // Hues read in whole degrees: -12.4 becomes -12°, and 0.3 becomes 0° without a plus sign.
    Model().Look()->SetHueGreen(-12.4);
    EXPECT_EQ(Item("HueGreenValue")->property("text").toString(), QStringLiteral("-12°"));
    Model().Look()->SetHueBlue(0.3);
    EXPECT_EQ(Item("HueBlueValue")->property("text").toString(), QStringLiteral("0°"));
    // This value belongs to a page that is not shown. It is set before the reset to prove that the
    // link clears the hues alone.
    Model().Look()->SetSatRed(2);
    Click(Item("ByColorResetLink"));
    EXPECT_DOUBLE_EQ(Model().Look()->HueGreen(), 0) << "the page shown goes back";
    EXPECT_DOUBLE_EQ(Model().Look()->SatRed(), 2) << "the other pages stay";
    m_window.reset();
    m_controller.reset();

    LinearPicture mono = Sky(300, 200);
    mono.Planes.resize(1);
    Open(EditorSource{.Title = "M 94", .FileStem = "m94", .Picture = std::move(mono)});
    EXPECT_FALSE(Item("ByColorCard")->isVisible());
}

TEST_F(EditorWindowTest, AStretchSliderWritesTheLookAndADoubleClickPutsItBack) {
    Open(600, 400);
    EXPECT_EQ(Item("WhiteValue")->property("text").toString(), QStringLiteral("100 %"));
    Model().Look()->SetWhite(0.8);
    EXPECT_EQ(Item("WhiteValue")->property("text").toString(), QStringLiteral("80 %"));
    EXPECT_EQ(HistoryRows(), 2);
    QQuickItem* slider = Item("BlackClipSlider");
    // The starting value is read from the model and not written into the test, so the check holds
    // whatever default the look has. The double click lands at 0.3 of the slider, and the value
    // has to end at the default and not at that place.
    const double base = Model().Look()->BlackClip();
    Model().Look()->SetBlackClip(-5);
    QTest::mouseDClick(m_window.get(), Qt::LeftButton, Qt::NoModifier,
                       InWindow(*slider, {slider->width() * 0.3, slider->height() / 2}).toPoint());
    EXPECT_DOUBLE_EQ(Model().Look()->BlackClip(), base);
    Click(Item("StretchResetAllLink"));
    EXPECT_DOUBLE_EQ(Model().Look()->White(), 1.0);
}

TEST_F(EditorWindowTest, TheCanvasShowsTheCrossWhileAToolTakesPressesOnThePicture) {
    Open(600, 400);
    EditCanvasItem& canvas = Canvas();
    struct Case {
        bool Picking;
        bool Stamp;
        Qt::CursorShape Cursor;
    };
    // The last row repeats the first, so the cursor is also seen going back to the hand after a
    // tool was in use.
    for (const Case& c : {Case{false, false, Qt::OpenHandCursor}, Case{true, false, Qt::CrossCursor},
                          Case{false, true, Qt::CrossCursor}, Case{false, false, Qt::OpenHandCursor}}) {
        // Both switches are set in each row, also to off. In the second row the stamp is switched
        // off after the pick was switched on, which must not end the pick.
        Model().CanvasTools()->SetPickingBackground(c.Picking);
        Model().CanvasTools()->SetStampActive(c.Stamp);
        EXPECT_EQ(canvas.cursor().shape(), c.Cursor) << c.Picking << " " << c.Stamp;
    }
    // The tools exclude one another: the stamp switched on ends the pick, and the cross stays.
    Model().CanvasTools()->SetPickingBackground(true);
    Model().CanvasTools()->SetStampActive(true);
    EXPECT_FALSE(Model().CanvasTools()->PickingBackground());
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
    // A pan ends with the cursor the tool wants, not the pan's.
    Model().CanvasTools()->SetStampActive(false);
    Model().CanvasTools()->SetPickingBackground(true);
    // Holding the pan key outranks the tool for as long as it lasts, so the hand replaces the
    // cross although the pick is still on.
    canvas.setPanHeld(true);
    EXPECT_EQ(canvas.cursor().shape(), Qt::OpenHandCursor) << "the pan key held";
    canvas.setPanHeld(false);
    const QPointF start = InWindow(canvas, canvas.pictureRect().center());
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, start.toPoint());
    // The press moves 30 by 20 before it is let go, which makes it a pan and not a click. The
    // cross seen afterwards shows that the pick is still waiting for its click.
    QTest::mouseMove(m_window.get(), (start + QPointF(30, 20)).toPoint());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, (start + QPointF(30, 20)).toPoint());
    EXPECT_EQ(canvas.cursor().shape(), Qt::CrossCursor);
    // The picture presented alone takes no tool's presses.
    Model().View()->SetPresenting(true);
    EXPECT_FALSE(Model().CanvasTools()->PickingBackground());
    Model().CanvasTools()->SetStampActive(true);
    EXPECT_FALSE(Model().CanvasTools()->StampActive());
    EXPECT_EQ(canvas.cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(EditorWindowTest, LosingTheForegroundLetsGoOfTheHeldPanAndPeek) {
    Open(600, 400);
    m_window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    EditCanvasItem& canvas = Canvas();
    // Both are held through their setters, with no key pressed that the system would release
    // later. When a user switches windows, the key's release goes to the other window, so the
    // editor has to let go by itself or the pan and the peek would stay on.
    canvas.setPanHeld(true);
    m_controller->SetPeekHeld(true);
    ASSERT_TRUE(Model().View()->ComparingOriginal());
    ASSERT_TRUE(WaitFor([&] { return Item("CompareBadge")->isVisible(); }));

    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // That the other window has become active and that this one has been told of its loss are two
    // events, so the second is waited for on its own before the state is read.
    ASSERT_TRUE(WaitFor([&] { return !m_window->isActive(); }));
    EXPECT_FALSE(canvas.panHeld());
    EXPECT_FALSE(m_controller->PeekHeld());
    EXPECT_FALSE(Model().View()->ComparingOriginal()) << "the current picture is shown again";
    EXPECT_FALSE(Item("CompareBadge")->isVisible());
}

// The pickers give their folder as a file URL, so an expected path is brought into the same form
// before the two are compared.
QUrl LocalUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// The named picker of the editor window, which is no item.
QObject* Dialog(QQuickWindow& window, const char* name) {
    // Searches the window's QObject children at any depth and gives nullptr if there is none,
    // without recording a failure. The callers assert on the result themselves.
    return window.findChild<QObject*>(QString::fromLatin1(name));
}

TEST_F(EditorWindowTest, TheSaveBarShowsTheStatusAndWorksOnlyWhileIdle) {
    halvorn::testing::TempDir folder;
    Open(EditorSource{.Title = "M 94", .FileStem = "m94", .Picture = Sky(300, 200),
                      .Inputs = {(folder / "m94.fits").string(), (folder / "m94_ha.fits").string()}});
    for (const char* name : {"SaveBar", "SaveStatusText", "SavePictureButton", "CopyPictureButton", "SaveLayersLink",
                             "SaveStacksLink"}) {
        EXPECT_NE(Item(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_TRUE(Item("SaveStacksLink")->isVisible()) << "two input stacks";
    EXPECT_EQ(Item("SaveStacksLink")->property("text").toString(), QStringLiteral("Save the 2 stacks it is made from…"));
    // The flag decides between the two kinds of the status line: true gives warn, false gives
    // muted.
    Model().SetStatus(QStringLiteral("The file is gone."), true);
    QQuickItem* status = Item("SaveStatusText");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("The file is gone."));
    EXPECT_EQ(status->property("kind").toString(), QStringLiteral("warn"));
    Model().SetStatus(QStringLiteral("Saved x.tif."), false);
    EXPECT_EQ(status->property("kind").toString(), QStringLiteral("muted"));

    // While a run works, the status line gives way to the busy strip and the four actions wait.
    std::mutex gate;
    gate.lock();
    Model().RunAsync(QStringLiteral("Waiting"), [&](const auto&, const auto&, std::stop_token) {
        const std::scoped_lock held(gate);
        return EditorViewModel::UiStep();
    });
    EXPECT_FALSE(status->isVisible());
    for (const char* name : {"SavePictureButton", "CopyPictureButton", "SaveLayersLink", "SaveStacksLink"}) {
        EXPECT_FALSE(Item(QString::fromLatin1(name))->isEnabled()) << name;
    }
    gate.unlock();
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy(); }));
    EXPECT_TRUE(Item("SavePictureButton")->isEnabled());
}

TEST_F(EditorWindowTest, SavePictureAsksWithTheSuggestedNameAndSavesTheTypedOne) {
    halvorn::testing::TempDir folder;
    // The stem contains a slash and ends in a space. In the suggested name M_94_edit.jpg the slash
    // has become an underscore and the space is gone, so the name cannot lead into a folder. The
    // input file itself is not created; its folder exists, and that is what the picker needs to
    // start in.
    Open(EditorSource{.Title = "M/94", .FileStem = "M/94 ", .Picture = Sky(300, 200),
                      .Inputs = {(folder / "stack.fits").string()}});
    QObject* dialog = Dialog(*m_window, "SavePictureDialog");
    ASSERT_NE(dialog, nullptr);
    // The pickers' titles, types in order and default extensions.
    struct Picker {
        const char* Name;
        const char* Title;
        QStringList Types;
        const char* Extension;
    };
    const Picker pickers[] = {
        {"SavePictureDialog", "Save the picture",
         {"JPEG picture (*.jpg *.jpeg)", "TIFF picture (16-bit) (*.tif *.tiff)", "JPEG XL picture (16-bit) (*.jxl)",
          "PNG picture (16-bit) (*.png)"},
         "jpg"},
        {"SaveLayersDialog", "Save the linear layers",
         {"FITS image (*.fits *.fit *.fts)", "TIFF image (32-bit float) (*.tif *.tiff)"}, "fits"},
    };
    for (const Picker& picker : pickers) {
        QObject* found = Dialog(*m_window, picker.Name);
        ASSERT_NE(found, nullptr) << picker.Name;
        EXPECT_EQ(found->property("title").toString(), QString::fromUtf8(picker.Title));
        EXPECT_EQ(found->property("nameFilters").toStringList(), picker.Types) << picker.Name;
        EXPECT_EQ(found->property("defaultSuffix").toString(), QString::fromLatin1(picker.Extension));
    }
    Click(Item("SavePictureButton"));
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(folder.Path()))
        << "the folder of the picture's first input";
    EXPECT_EQ(dialog->property("selectedFile").toUrl().fileName(), QStringLiteral("M_94_edit.jpg"))
        << "no folder in a suggested name";
    // A name typed without an extension gets the picker's default one.
    QQuickItem* name = ShownItem("fileNameTextField");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("M_94_edit.jpg"));
    TypeInto(*name, QStringLiteral("x"));
    // The dialog is accepted by its own method and not by its button, so this part does not depend
    // on where the dialog lays out its buttons.
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().Status().startsWith(QStringLiteral("Saved")); }));
    EXPECT_EQ(Model().Status(), QStringLiteral("Saved x.jpg."));
    EXPECT_TRUE(std::filesystem::exists(folder / "x.jpg"));
    // No .part file may stay beside the finished picture.
    EXPECT_FALSE(std::filesystem::exists(folder / "x.jpg.part"));

    // The next picker starts where this editor saved last.
    halvorn::testing::TempDir elsewhere;
    Click(Item("SaveLayersLink"));
    QObject* layers = Dialog(*m_window, "SaveLayersDialog");
    ASSERT_TRUE(WaitFor([&] { return layers->property("visible").toBool(); }));
    EXPECT_EQ(layers->property("title").toString(), QStringLiteral("Save the linear layers"));
    EXPECT_EQ(layers->property("selectedFile").toUrl().fileName(), QStringLiteral("M_94_linear.fits"));
    EXPECT_EQ(layers->property("currentFolder").toUrl(), LocalUrl(folder.Path()));
    // The folder is changed within the open dialog, so the file goes there. The next picker is
    // then expected to start in elsewhere, which shows that the start folder follows the last save
    // and not the last folder a picker was opened in.
    layers->setProperty("currentFolder", LocalUrl(elsewhere.Path()));
    ASSERT_NE(ShownItem("fileNameTextField"), nullptr);
    TypeInto(*ShownItem("fileNameTextField"), QStringLiteral("layers"));
    QMetaObject::invokeMethod(layers, "accept");
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && std::filesystem::exists(elsewhere / "layers.fits"); }));
    EXPECT_TRUE(Model().Status().startsWith(QStringLiteral("Saved the linear picture as "))) << Model().Status().toStdString();

    // A picker closed without a choice does nothing.
    const QString before = Model().Status();
    Click(Item("SaveStacksLink"));
    QObject* stacks = Dialog(*m_window, "SaveStacksDialog");
    ASSERT_TRUE(WaitFor([&] { return stacks->property("visible").toBool(); }));
    EXPECT_EQ(stacks->property("title").toString(), QStringLiteral("Choose the folder to save the stacks in"));
    EXPECT_EQ(stacks->property("currentFolder").toUrl(), LocalUrl(elsewhere.Path()));
    QMetaObject::invokeMethod(stacks, "reject");
    // There is nothing to wait for when nothing should happen, so the event loop simply runs for a
    // short while. A run started by mistake would then show in the busy state or in the status.
    QTest::qWait(50);
    EXPECT_FALSE(Model().Busy());
    EXPECT_EQ(Model().Status(), before);
}

TEST_F(EditorWindowTest, SavePictureTakesATypedFullPathThenAFolderAndNeverCrashes) {
    halvorn::testing::TempDir frames;
    halvorn::testing::TempDir elsewhere;
    Open(EditorSource{.Title = "M 94", .FileStem = "M 94", .Picture = Sky(300, 200),
                      .Inputs = {(frames / "stack.fits").string()}});
    QObject* dialog = Dialog(*m_window, "SavePictureDialog");
    ASSERT_NE(dialog, nullptr);

    // A full path typed as the file name is the path; its extension chooses the format.
    Click(Item("SavePictureButton"));
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    QQuickItem* name = ShownItem("fileNameTextField");
    ASSERT_NE(name, nullptr);
    // The name's extension differs from the picker's default, and the full path points outside the
    // folder shown. Both have to win over what the dialog would add by itself.
    const std::filesystem::path typed = elsewhere / "m94-final.png";
    TypeInto(*name, QString::fromStdString(typed.string()));
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().Status().startsWith(QStringLiteral("Saved")); }));
    EXPECT_EQ(Model().Status(), QStringLiteral("Saved m94-final.png."));
    EXPECT_FALSE(Model().StatusIsError());
    // The file's first bytes tell its real format, which its name alone would not. The hexadecimal
    // escape ends before the P, as P is no hexadecimal digit, so the literal is the four bytes
    // that open a PNG file.
    EXPECT_EQ(halvorn::testing::FirstBytes(typed, 4), "\x89PNG");
    EXPECT_FALSE(std::filesystem::exists(typed.string() + ".tif"));

    // The next dialog starts in that folder, which exists.
    Click(Item("SavePictureButton"));
    ASSERT_TRUE(WaitFor([&] { return dialog->property("visible").toBool(); }));
    EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(elsewhere.Path()));
    EXPECT_EQ(ShownItem("fileNameTextField")->property("text").toString(), QStringLiteral("M 94_edit.jpg"));

    // Ctrl+L and a folder typed: the dialog goes there, and back to a folder whose path ends the one it is in
    // (the change Qt 6.4's own dialog crashed on), the typed name kept all along and no file URL in the path box;
    // a folder that is not there is not gone to, and the dialog says so.
    const std::filesystem::path nested = frames.Path().string() + elsewhere.Path().string();
    std::filesystem::create_directories(nested);
    for (const std::filesystem::path& folder : {nested, elsewhere.Path(), elsewhere / "gone" / "deeper"}) {
        QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
        QQuickItem* pathBox = ShownItem("FileDialogPathField");
        ASSERT_NE(pathBox, nullptr);
        ASSERT_TRUE(WaitFor([&] { return pathBox->hasActiveFocus(); })) << folder;
        EXPECT_FALSE(pathBox->property("text").toString().startsWith(QStringLiteral("file:"))) << folder;
        TypeInto(*pathBox, QString::fromStdString(folder.string()));
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // Neither gone nor deeper exists, and the message names the outer one, where the path
        // first breaks off. The dialog is still in elsewhere from the round before, so the order
        // of the three folders matters.
        if (folder.filename() == "deeper") {
            ASSERT_NE(ShownItem("FileDialogProblemText"), nullptr);
            EXPECT_EQ(ShownItem("FileDialogProblemText")->property("text").toString(),
                      QString::fromStdString("There is no folder " + elsewhere.Path().string() + "/gone."));
            EXPECT_EQ(dialog->property("currentFolder").toUrl(), LocalUrl(elsewhere.Path()));
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return dialog->property("currentFolder").toUrl() == LocalUrl(folder); })) << folder;
        EXPECT_EQ(pathBox->property("text").toString(), QString::fromStdString(folder.string()));
        ASSERT_NE(ShownItem("fileNameTextField"), nullptr);
        EXPECT_EQ(ShownItem("fileNameTextField")->property("text").toString(), QStringLiteral("M 94_edit.jpg"))
            << folder;
    }

    // A click on Save saves what the name box holds.
    TypeInto(*ShownItem("fileNameTextField"), QStringLiteral("clicked.tif"));
    // The dialog's buttons are named by their text alone, as the probe's scripts find them.
    QQuickItem* save = FirstShownItem(m_window->contentItem(), [](const QQuickItem& item) {
        // The class is asked for by its name at run time, so Qt's private headers are not needed.
        // The text is compared exactly, which leaves out buttons whose label merely contains the
        // word.
        return item.inherits("QQuickAbstractButton") && item.property("text").toString() == QStringLiteral("Save");
    });
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isEnabled());
    Click(save);
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && Model().Status() == QStringLiteral("Saved clicked.tif."); }))
        << Model().Status().toStdString();
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "clicked.tif"));
    // The dialog had been in the nested folder on the way, so this makes sure that the file went
    // to the folder shown last.
    EXPECT_FALSE(std::filesystem::exists(nested / "clicked.tif"));
}

TEST_F(EditorWindowTest, CopyPictureSaysWhatWentOnTheClipboard) {
    Open(300, 200);
    Click(Item("CopyPictureButton"));
    ASSERT_TRUE(WaitFor([&] { return !Model().Busy() && !Model().Status().startsWith(QStringLiteral("Copying")); }));
    const QString status = Model().Status();
    // Both outcomes are accepted, since a platform without a usable clipboard gives the second
    // text. Neither of them counts as an error. The wait before this skips the text shown while
    // the copy is still being made.
    EXPECT_TRUE(status == QStringLiteral("Picture copied (300 × 200) - paste it into a post or a message.") ||
                status == QStringLiteral("The clipboard is not available."))
        << status.toStdString();
    EXPECT_FALSE(Model().StatusIsError());
}

TEST_F(EditorWindowTest, TheToolsTabShowsThatNothingOutsideCanTakeTheStarsOut) {
    Open(600, 400);
    // The search for outside tools runs in the background, and the badges and notes depend on what
    // it finds, so the cards are read only once it has ended.
    ASSERT_TRUE(WaitFor([&] { return !Model().OutsideToolsFound()->Finding(); }));
    Click(Item("ToolsTabButton"));
    EXPECT_TRUE(Item("PrepareHeading")->isVisible());
    EXPECT_TRUE(Item("AiToolsHeading")->isVisible());
    EXPECT_TRUE(Item("StarsCard")->property("dimmed").toBool());
    EXPECT_EQ(Item("StarsBadge")->property("text").toString(), "Unavailable");
    Press("StarsFoldButton");
    ASSERT_TRUE(Model().Inspector()->StarsToolOpen());
    EXPECT_TRUE(Item("StarsNoteText")->isVisible());
    EXPECT_EQ(Item("StarsNoteText")->property("text").toString(),
              "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings.");
    EXPECT_FALSE(Item("StarsIntroText")->isVisible());
    EXPECT_FALSE(Item("RemoveStarsButton")->isVisible());
    EXPECT_FALSE(Item("StarUnscreenCheck")->isVisible());
    // Sharpening and noise reduction fall back on the built-in methods.
    EXPECT_FALSE(Item("SharpenCard")->property("dimmed").toBool());
    EXPECT_EQ(Item("SharpenBadge")->property("text").toString(), "Built-in");
    Press("SharpenFoldButton");
    EXPECT_TRUE(Item("BlurStrengthSlider")->isVisible());
    EXPECT_FALSE(Item("BlurStarsSlider")->isVisible());
    EXPECT_FALSE(Item("BlurCorrectOnlyCheck")->isVisible());
    EXPECT_TRUE(Item("SharpenNoteText")->property("text").toString().startsWith("BlurXTerminator is not installed."));
    EXPECT_EQ(Item("DenoiseBadge")->property("text").toString(), "Built-in");
    Press("DenoiseFoldButton");
    ASSERT_TRUE(Model().Inspector()->DenoiseOpen());
    EXPECT_TRUE(Item("DenoiseIterationsSlider")->isVisible());
    // The rows are counted before the run and one more is expected, which keeps the check free of
    // how many steps there were. Idle is asked for too, because the status is read next and must
    // be the final one.
    const auto steps = Model().Steps()->Rows().size();
    Press("DenoiseButton");
    ASSERT_TRUE(WaitFor([&] { return Model().Steps()->Rows().size() == steps + 1 && Model().Idle(); }));
    EXPECT_EQ(Model().Status(), "Veldrin wavelet (built-in) done.");
}

TEST_F(EditorWindowTest, AStarsLayerIsDroppedFromItsCardAndMergedFromTheLayerBar) {
    const auto source = [] {
        return EditorSource{.Title = "M 94", .Detail = "/night/M 94", .FileStem = "m94", .Picture = Sky(300, 200),
                            .Stars = Sky(300, 200), .StarsLabel = "stars"};
    };
    Open(source());
    Click(Item("ToolsTabButton"));
    Press("StarsFoldButton");
    EXPECT_FALSE(Item("StarsCard")->property("dimmed").toBool());
    EXPECT_EQ(Item("StarsBadge")->property("text").toString(), "Separated");
    EXPECT_TRUE(Item("DropStarsButton")->isVisible());
    EXPECT_FALSE(Item("RemoveStarsButton")->isVisible());
    Press("DropStarsButton");
    // Dropping the layer takes effect at once, and it is a history step: a single undo brings the
    // layer back along with the card's badge.
    EXPECT_FALSE(Model().HasStars());
    EXPECT_TRUE(Item("StarsCard")->property("dimmed").toBool());
    ASSERT_TRUE(m_controller->Model()->Undo());
    EXPECT_TRUE(Model().HasStars());
    EXPECT_EQ(Item("StarsBadge")->property("text").toString(), "Separated");
    // The undo starts a new rendering. The merge is pressed after things have come to rest, and it
    // is itself a run that has to be waited for.
    ASSERT_TRUE(WaitFor([&] { return Model().Idle() && Model().RenderSettled(); }));
    Press("MergeLayersButton");
    ASSERT_TRUE(WaitFor([&] { return !Model().HasStars() && Model().Idle(); }));
    EXPECT_TRUE(Model().IsMergedLayer());
    EXPECT_EQ(Model().Steps()->Rows().front().Text, "Merged Picture and Stars layers for final touches");
}

TEST_F(EditorWindowTest, TheGradientCardShowsTheRowsOfItsMethodAndRemovesTheGradient) {
    Open(600, 400);
    Click(Item("ToolsTabButton"));
    if (!Model().Inspector()->GradientOpen()) {
        Press("GradientFoldButton");
    }
    ASSERT_TRUE(Model().Inspector()->GradientOpen());
    EXPECT_EQ(Item("GradientBadge")->property("text").toString(), "Built-in");
    struct Case {
        int Method;
        bool Degree;
        bool Local;
        bool Smoothing;
        bool Button;
        const char* Badge;
    };
    // The built-in method comes last on purpose, because the removal after the loop uses the
    // method left in place. The two rows before it have no button to press. The note and the
    // button exclude each other, so the note's visibility is checked as the opposite of the
    // button's.
    for (const Case row : {Case{1, false, false, false, false, "GraXpert \u00b7 missing"},
                           Case{2, false, false, false, false, "GraXpert \u00b7 missing"},
                           Case{0, true, true, false, true, "Built-in"}}) {
        SCOPED_TRACE(row.Method);
        Model().Gradient()->SetMethodIndex(row.Method);
        EXPECT_EQ(Item("GradientDegreeSlider")->isVisible(), row.Degree);
        EXPECT_EQ(Item("GradientLocalCheck")->isVisible(), row.Local);
        EXPECT_EQ(Item("GradientSmoothingSlider")->isVisible(), row.Smoothing);
        EXPECT_EQ(Item("RemoveGradientButton")->isVisible(), row.Button);
        EXPECT_EQ(Item("GradientNoteText")->isVisible(), !row.Button);
        EXPECT_EQ(Item("GradientBadge")->property("text").toString(), QString::fromUtf8(row.Badge));
    }
    EXPECT_EQ(Item("GradientDegreeSlider")->property("stepSize").toDouble(), 1.0) << "whole degrees only";
    const auto steps = Model().Steps()->Rows().size();
    Press("RemoveGradientButton");
    ASSERT_TRUE(WaitFor([&] { return Model().Steps()->Rows().size() == steps + 1 && Model().Idle(); }));
    EXPECT_TRUE(Model().Steps()->Rows().front().Text.startsWith(QString::fromUtf8("Picture: gradient removed \u00b7 ")));
}

TEST_F(EditorWindowTest, TheColourCardPicksTheBackgroundFromAClickOnThePicture) {
    Open(600, 400);
    Click(Item("ToolsTabButton"));
    if (!Model().Inspector()->ColorCalOpen()) {
        Press("ColorCalFoldButton");
    }
    ASSERT_TRUE(Model().Inspector()->ColorCalOpen());
    EXPECT_TRUE(Item("ColorCalCard")->isVisible());
    EXPECT_EQ(Item("ColorCalBadge")->property("text").toString(), QString::fromUtf8("SPCC \u00b7 Gaia DR3"));
    EXPECT_TRUE(Item("SpccSensorIndexBox")->isVisible());
    // Mode 1 does without the sensor and the filter but keeps the white reference, so two of the
    // three boxes go.
    Model().Colour()->SetModeIndex(1);
    EXPECT_FALSE(Item("SpccSensorIndexBox")->isVisible());
    EXPECT_FALSE(Item("SpccFilterIndexBox")->isVisible());
    EXPECT_TRUE(Item("SpccWhiteReferenceIndexBox")->isVisible());
    Press("PickBackgroundButton");
    ASSERT_TRUE(Model().CanvasTools()->PickingBackground());
    EXPECT_TRUE(Item("PickBackgroundButton")->property("checked").toBool());
    EXPECT_EQ(Canvas().cursorShape(), static_cast<int>(Qt::CrossCursor));
    // The same button switches the pick on and off. It is pressed a third time so that the pick is
    // on again for the click on the canvas, which uses it up: the pick ends together with the new
    // step.
    Press("PickBackgroundButton");
    EXPECT_FALSE(Model().CanvasTools()->PickingBackground());
    EXPECT_FALSE(Item("PickBackgroundButton")->property("checked").toBool());
    Press("PickBackgroundButton");
    const auto steps = Model().Steps()->Rows().size();
    EditCanvasItem& canvas = Canvas();
    Click(canvas, canvas.pictureRect().center());
    ASSERT_TRUE(WaitFor([&] { return Model().Steps()->Rows().size() == steps + 1 && Model().Idle(); }));
    EXPECT_FALSE(Model().CanvasTools()->PickingBackground());
    EXPECT_TRUE(Model().Steps()->Rows().front().Text.startsWith("Picture: background neutralised from a "));
}

TEST_F(EditorWindowTest, TheStampBarFollowsTheKeysAndAStrokeIsOneStep) {
    Open(600, 400);
    m_window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    QTest::keyClick(m_window.get(), Qt::Key_S);
    ASSERT_TRUE(Model().CanvasTools()->StampActive());
    EXPECT_TRUE(Item("StampBar")->isVisible());
    EXPECT_TRUE(Item("StampToggle")->property("checked").toBool());
    EXPECT_TRUE(Canvas().property("stampActive").toBool());
    QTest::keyClick(m_window.get(), Qt::Key_BracketRight);
    EXPECT_EQ(Model().Stamp()->Radius(), 36);
    EXPECT_EQ(Item("StampRadiusValue")->property("text").toString(), "36 px");
    // Clone and heal are two halves of one choice, so choosing clone makes Heal() false. Pressing
    // clone again must not switch back.
    Press("StampCloneToggle");
    EXPECT_FALSE(Model().Stamp()->Heal());
    Press("StampCloneToggle");
    EXPECT_TRUE(Item("StampCloneToggle")->property("checked").toBool()) << "the chosen segment stays chosen";
    EXPECT_FALSE(Item("StampHealToggle")->property("checked").toBool());
    EXPECT_EQ(Item("StampLayerText")->property("text").toString(), "PICTURE");
    // Space held pans instead of stamping, and lets go when it is released.
    QTest::keyPress(m_window.get(), Qt::Key_Space);
    EXPECT_TRUE(Canvas().panHeld());
    QTest::keyRelease(m_window.get(), Qt::Key_Space);
    EXPECT_FALSE(Canvas().panHeld());
    EditCanvasItem& canvas = Canvas();
    const QPointF centre = InWindow(canvas, canvas.pictureRect().center());
    // An Alt click sets the place the stamp copies from, here 40 units left of the centre. It
    // comes before the stroke, which needs a source to clone.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::AltModifier, (centre - QPointF(40, 0)).toPoint());
    ASSERT_TRUE(Model().Stamp()->Source());
    const auto steps = Model().Steps()->Rows().size();
    // Press, move and release make up one stroke. The history must grow by one row for the whole
    // of it, not by one for each movement of the mouse.
    QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTest::mouseMove(m_window.get(), (centre + QPointF(20, 5)).toPoint());
    QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, (centre + QPointF(20, 5)).toPoint());
    ASSERT_TRUE(WaitFor([&] { return Model().Steps()->Rows().size() == steps + 1; }));
    EXPECT_TRUE(Model().Steps()->Rows().front().Text.startsWith("Picture: cloned with the stamp (36 px"));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_FALSE(Model().CanvasTools()->StampActive());
    EXPECT_FALSE(Item("StampBar")->isVisible());
}

TEST_F(EditorWindowTest, TheStarsFromMenuListsTheChoicesAndAFile) {
    EditorSource source{.Title = "M 94", .Detail = "/night/M 94", .FileStem = "m94", .Picture = Sky(300, 200)};
    source.StarsChoices.push_back(StarsChoice{.Label = "RGB picture", .Detail = "the colour stacks",
                                              .Make = [](const StarsChoice::Reporter&, std::stop_token) {
                                                  return LinearPicture{};
                                              }});
    Open(std::move(source));
    Click(Item("ToolsTabButton"));
    Press("StarsFromButton");
    // The menu's parts appear only after it opens, so this polls ShownItem; Item would record a
    // failure at each try before that.
    ASSERT_TRUE(WaitFor([&] { return ShownItem("StarsFromHeading") != nullptr; }));
    EXPECT_NE(ShownItem("StarsFromMenu"), nullptr);
    EXPECT_EQ(Items("StarsFromItem").size(), 1);
    EXPECT_EQ(Item("StarsFromItem")->property("text").toString(), "RGB picture");
    EXPECT_FALSE(Item("StarsFromNoChoicesText")->isVisible());
    EXPECT_TRUE(Item("StarsFromFileItem")->isVisible());
    Press("StarsFromItem");
    // The run has to be over and the menu closed before the status is read, since the text changes
    // while the run works.
    ASSERT_TRUE(WaitFor([&] { return Model().Idle() && ShownItem("StarsFromHeading") == nullptr; }));
    // Nothing here takes the stars out of this picture first.
    EXPECT_TRUE(Model().Status().startsWith("Stars from RGB picture failed: ")) << Model().Status().toStdString();
    EXPECT_TRUE(Model().StatusIsError());
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

// The fixture from above can be used here because the unnamed namespaces within one translation
// unit are one and the same.
TEST_F(EditorWindowTest, TheFrameTabFramesThePictureOnTheCanvas) {
    Open(600, 400);
    Click(Item("FrameTabButton"));
    ASSERT_TRUE(Model().Inspector()->IsFrameTab());
    ASSERT_TRUE(Model().Inspector()->TitleOpen());
    EditorFrame& frame = *Model().Frame();
    EXPECT_FALSE(Item("FrameStyleIndexBox")->isVisible()) << "the settings hide while the frame is off";
    EXPECT_TRUE(Canvas().frameRect().isEmpty());
    Click(Item("FrameOnCheck"));
    ASSERT_TRUE(frame.FrameOn());
    // The frame is drawn in the background. A count of zero pending overlays means that the latest
    // request has been drawn, and the canvas takes its rectangle over after that, so the two are
    // waited for in turn.
    ASSERT_TRUE(WaitFor([&] { return !frame.FrameOverlay().isNull() && frame.OverlaysPending() == 0; }));
    ASSERT_TRUE(WaitFor([&] { return !Canvas().frameRect().isEmpty(); }));
    const QRectF framed = Canvas().frameRect();
    const QRectF picture = Canvas().pictureRect();
    EXPECT_TRUE(framed.contains(picture));
    // The extra height and the extra width are compared. With equal margins on all four sides they
    // would be the same, so the greater height shows the additional room below.
    EXPECT_GT(framed.height() - picture.height(), framed.width() - picture.width())
        << "the gallery mat is deeper below the picture";
    EXPECT_EQ(Item("FrameSizeText")->property("text").toString(), frame.FrameSizeText());
    // A style chosen shows on the canvas: the title on the picture adds no margin.
    frame.SetFrameStyleIndex(4);
    EXPECT_EQ(Item("FrameStyleIndexBox")->property("currentIndex").toInt(), 4);
    // A style that puts the title on the picture needs no margin, so the frame's rectangle shrinks
    // to the picture's own.
    ASSERT_TRUE(WaitFor([&] { return frame.OverlaysPending() == 0 && Canvas().frameRect() == Canvas().pictureRect(); }));
    // The title redraws at every keystroke.
    const int shown = frame.OverlaysShown();
    TypeInto(*Item("FrameTitleField"), QStringLiteral("M94"));
    EXPECT_EQ(frame.FrameTitle(), "M94");
    ASSERT_TRUE(WaitFor([&] { return frame.OverlaysPending() == 0 && frame.OverlaysShown() > shown; }));
    // The colour rows list the thirteen colours with their swatches, the chosen one in the closed box.
    QQuickItem* colours = Item("FrameColourBox");
    ASSERT_NE(colours, nullptr);
    auto* list = colours->property("popup").value<QObject*>();
    ASSERT_NE(list, nullptr);
    // The rows are created when the list opens, so it has to be open before they can be counted
    // and read.
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "open"));
    ASSERT_TRUE(WaitFor([&] { return Items(QStringLiteral("ColourRow")).size() == 13; }));
    QStringList names;
    for (QQuickItem* row : Items(QStringLiteral("ColourRow"))) {
        names.push_back(row->property("text").toString());
    }
    EXPECT_TRUE(names.contains(QStringLiteral("Copper")));
    EXPECT_TRUE(names.contains(QStringLiteral("Warm grey")));
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "close"));
    // The logo card: no file, so its switch is off and the rows below it hidden.
    Press("LogoFoldButton");
    ASSERT_TRUE(Model().Inspector()->LogoOpen());
    EXPECT_EQ(Item("LogoFileText")->property("text").toString(), "No file chosen");
    EXPECT_FALSE(Item("LogoOnCheck")->isEnabled());
    EXPECT_FALSE(Item("LogoPlaceIndexBox")->isVisible());
}

} // namespace
} // namespace halvorn::app

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;

// The save-project dialog over the editor window: its name box, the folder it names and its answers.
QQuickWindow* ProjectDialog() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("SaveProjectDialog") && window->isVisible()) {
            return qobject_cast<QQuickWindow*>(window);
        }
    }
    return nullptr;
}

// Gives the first match in depth-first order and stops there, or nullptr if there is none. Other
// than Collect it does not notice a name used twice.
QQuickItem* Below(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = Below(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// A dialog's item by name; a missing one fails the test here instead of crashing it later.
QQuickItem* InDialog(QQuickWindow& dialog, const char* name) {
    QQuickItem* found = Below(dialog.contentItem(), QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    // The stand-alone item has none of the properties asked for, so reading one gives an empty
    // value and invoking clicked on it fails, both without a crash.
    static QQuickItem placeholder;
    return found != nullptr ? found : &placeholder;
}

TEST_F(EditorWindowTest, SaveAsProjectAsksForANameAndSavesIt) {
    const halvorn::testing::TempDir home;
    // HOME is pointed at the temporary folder before the window opens, so the project lands there
    // and not in the real user's documents. The variable is declared after the folder and is
    // therefore put back before the folder goes.
    const halvorn::testing::ScopedVariable homeVariable("HOME", home.Path().string());
    Open(600, 400);
    EXPECT_EQ(Item("SaveProjectButton")->property("text").toString(), "Save as project…");
    EXPECT_EQ(Item("ProjectLineText")->property("text").toString(), "");
    Press("SaveProjectButton");
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    QQuickWindow& dialog = *ProjectDialog();
    EXPECT_EQ(dialog.title(), "Save as project");
    EXPECT_EQ(InDialog(dialog, "SaveProjectHeading")->property("text").toString(), "Save as project");
    EXPECT_FALSE(InDialog(dialog, "SaveProjectDiscardButton")->isVisible()) << "not on closing";
    QQuickItem* name = InDialog(dialog, "ProjectNameField");
    EXPECT_EQ(name->property("text").toString(), "M 94");
    Model().SetStatus({}, false);
    const fs::path folder = home / "Documents" / "Veldrin" / "M 94";
    EXPECT_EQ(InDialog(dialog, "SaveProjectWhereText")->property("text").toString(),
              QString::fromStdString(folder.string()));
    ASSERT_TRUE(QMetaObject::invokeMethod(InDialog(dialog, "SaveProjectSaveButton"), "clicked"));
    // HasProject alone could turn true while the saving run is still at work, so the run's end is
    // waited for too before the file is looked for.
    ASSERT_TRUE(WaitFor([&] { return Model().Saving()->HasProject() && Model().Idle(); }));
    EXPECT_TRUE(fs::exists(folder / "project.json"));
    EXPECT_EQ(Item("ProjectLineText")->property("text").toString(), "Project: M 94");
    EXPECT_EQ(Item("SaveProjectButton")->property("text").toString(), "Save project");
    EXPECT_TRUE(WaitFor([] { return ProjectDialog() == nullptr; }));
}

TEST_F(EditorWindowTest, ClosingWithUnsavedChangesAsksFirst) {
    const halvorn::testing::TempDir home;
    const halvorn::testing::ScopedVariable homeVariable("HOME", home.Path().string());
    Open(600, 400);
    // A recorded step is what makes the picture count as changed; a picture just opened has
    // nothing to keep.
    Model().Record(QStringLiteral("Tool 1"), std::nullopt);
    m_window->close();
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    EXPECT_TRUE(m_window->isVisible()) << "the close waits for the answer";
    QQuickWindow* dialog = ProjectDialog();
    EXPECT_EQ(InDialog(*dialog, "SaveProjectHeading")->property("text").toString(),
              "Keep this picture as a project?");
    // Cancel keeps the editor open with nothing changed.
    ASSERT_TRUE(QMetaObject::invokeMethod(InDialog(*dialog, "SaveProjectCancelButton"), "clicked"));
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() == nullptr; }));
    EXPECT_TRUE(m_window->isVisible());
    m_window->close();
    ASSERT_TRUE(WaitFor([] { return ProjectDialog() != nullptr; }));
    // The dialog is looked up again, because the pointer from the first question must not be used
    // after that dialog has closed.
    dialog = ProjectDialog();
    ASSERT_TRUE(InDialog(*dialog, "SaveProjectDiscardButton")->isVisible());
    ASSERT_TRUE(QMetaObject::invokeMethod(InDialog(*dialog, "SaveProjectDiscardButton"), "clicked"));
    EXPECT_TRUE(WaitFor([&] { return !m_window->isVisible(); })) << "closed without a second question";
    // Discarding must leave nothing behind, not even the folder that projects would be saved in.
    EXPECT_FALSE(fs::exists(home / "Documents" / "Veldrin"));
}

TEST_F(EditorWindowTest, TheAnnotationsCardSaysWhyNothingIsNamed) {
    Open(600, 400);
    Click(Item("FrameTabButton"));
    Press("AnnotationsFoldButton");
    ASSERT_TRUE(Model().Inspector()->AnnotationsOpen());
    EXPECT_FALSE(Item("NotesObjectsCheck")->isVisible());
    // The switch lies in the model. Turning it on reveals the rows, and a search then finds no
    // database to name objects from, which fills in the note that is compared below.
    Model().SkyNotes()->SetAnnotateOn(true);
    ASSERT_TRUE(WaitFor([&] { return !Model().SkyNotes()->AnnotateNote().isEmpty(); }));
    EXPECT_EQ(Item("AnnotateNoteText")->property("text").toString().toStdString(), EditorSkyNotes::NoDatabaseNote);
    for (const char* name : {"NotesObjectsCheck", "NotesStarsCheck", "NotesConstellationsCheck", "NotesGridCheck",
                             "NotesCompassCheck", "NotesScaleBarCheck", "NotesDensitySlider", "NotesFontBox",
                             "NotesMarkColourBox", "NotesTextColourBox"}) {
        QQuickItem* item = Item(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        // The card is still unfolding when its rows first exist, so each row is given the time to
        // come to rest before its visibility is read.
        EXPECT_TRUE(StopsMoving(*item));
        EXPECT_TRUE(item->isVisible()) << name;
    }
    EXPECT_EQ(Item("NotesObjectsCheck")->property("checked").toBool(), true);
    EXPECT_EQ(Item("NotesGridCheck")->property("checked").toBool(), false);
}

} // namespace
} // namespace halvorn::app
