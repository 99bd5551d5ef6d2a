/*
 * Checks that WindowIncubation builds a QML window a slice at a time and passes it to a callback
 * from the event loop. The tests start an incubation over the QML text below or a broken one, let
 * events run through WaitFor, and look at when the callback came and with what. It gets a hidden
 * window on success, null on failure, and is not called when the incubation is dropped first.
 */
#include "WindowFixture.h"

#include "window/WindowIncubation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>
#include <optional>

namespace halvorn::app::testing {
namespace {

// A window with a required property and enough items that building it takes more than one slice.
constexpr auto WindowQml = R"(import QtQuick
Window {
    required property int answer
    width: 200; height: 100
    Column { Repeater { model: 200; Rectangle { width: 10; height: 2 } } }
})";

class WindowIncubationTest : public WindowFixture {
protected:
    // The main window must be open before a test body runs, as its engine supplies the incubation
    // controller that spreads the building over frames.
    WindowIncubationTest() { OpenWindow(); }

    // The component of WindowQml on the engine, loaded.
    static std::unique_ptr<QQmlComponent> Loaded(QQmlEngine& engine) {
        auto component = std::make_unique<QQmlComponent>(&engine);
        component->setData(WindowQml, QUrl(QStringLiteral("qrc:/incubated/Window.qml")));
        EXPECT_TRUE(component->isReady()) << component->errorString().toStdString();
        return component;
    }
};

TEST_F(WindowIncubationTest, TheWindowIsBuiltBetweenFramesAndHandedOverHiddenFromTheEventLoop) {
    QQmlEngine& engine = *qmlEngine(Window().contentItem());
    ASSERT_NE(engine.incubationController(), nullptr) << "the main window's engine builds between its frames";
    const auto component = Loaded(engine);
    // The optional tells "not called yet" from "called with null", and the QPointer would show a
    // window deleted after its hand-over.
    std::optional<QPointer<QQuickWindow>> made;
    WindowIncubation incubation(*component, {{QStringLiteral("answer"), 42}},
                                [&](QQuickWindow* window) { made = window; });
    // The call returned before the window was built: the objects come a slice at a time as the main window runs.
    EXPECT_TRUE(incubation.isLoading());
    EXPECT_FALSE(made.has_value());
    ASSERT_TRUE(WaitFor([&] { return made.has_value(); }));
    ASSERT_FALSE(made->isNull());
    // The callback's receiver owns the window, so the test deletes it.
    const std::unique_ptr<QQuickWindow> window((*made).data());
    EXPECT_EQ(window->property("answer").toInt(), 42);
    EXPECT_FALSE(window->isVisible()) << "the caller shows it";
}

TEST_F(WindowIncubationTest, AnIncubationDroppedBeforeItEndsDeletesWhatItBuiltAndHandsNothingOver) {
    QQmlEngine& engine = *qmlEngine(Window().contentItem());
    const auto component = Loaded(engine);
    bool called = false;
    auto incubation = std::make_unique<WindowIncubation>(*component, QVariantMap{{QStringLiteral("answer"), 1}},
                                                         [&](QQuickWindow*) { called = true; });
    // Dropped while loading, and once built but before its hand-over ran.
    incubation.reset();
    incubation = std::make_unique<WindowIncubation>(*component, QVariantMap{{QStringLiteral("answer"), 2}},
                                                    [&](QQuickWindow*) { called = true; });
    // Ready means built; the hand-over comes in a later turn of the event loop, which leaves a gap
    // to drop it in.
    ASSERT_TRUE(WaitFor([&] { return incubation->isReady(); }));
    QPointer<QObject> built = incubation->object();
    ASSERT_FALSE(built.isNull());
    incubation.reset();
    EXPECT_TRUE(built.isNull());
    // A hand-over still queued for the dropped incubation would run here.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST_F(WindowIncubationTest, AnEngineWithoutFramesBuildsAtOnceYetHandsOverFromTheEventLoop) {
    QQmlEngine bare;
    const auto component = Loaded(bare);
    std::optional<QPointer<QQuickWindow>> made;
    WindowIncubation incubation(*component, {{QStringLiteral("answer"), 7}},
                                [&](QQuickWindow* window) { made = window; });
    // With no incubation controller the engine completes the objects at once. The callback still
    // waits for the event loop, so it does not run inside the constructor.
    EXPECT_TRUE(incubation.isReady());
    EXPECT_FALSE(made.has_value());
    ASSERT_TRUE(WaitFor([&] { return made.has_value(); }));
    const std::unique_ptr<QQuickWindow> window((*made).data());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->property("answer").toInt(), 7);
}

TEST_F(WindowIncubationTest, AComponentThatCannotBeMadeOrLoadedHandsOverNothing) {
    QQmlEngine& engine = *qmlEngine(Window().contentItem());
    const auto component = Loaded(engine);
    QQmlComponent broken(&engine);
    broken.setData("import QtQuick\nWindow { width: }", QUrl(QStringLiteral("qrc:/incubated/Broken.qml")));
    ASSERT_TRUE(broken.isError());
    // The required property missing, and QML that does not load.
    for (QQmlComponent* made : {component.get(), &broken}) {
        // A plain pointer will do here, since null is the expected value and the optional alone
        // says that the call came.
        std::optional<QQuickWindow*> handed;
        WindowIncubation incubation(*made, {}, [&](QQuickWindow* window) { handed = window; });
        EXPECT_FALSE(handed.has_value());
        ASSERT_TRUE(WaitFor([&] { return handed.has_value(); }));
        EXPECT_EQ(*handed, nullptr);
        // Taking the warnings also clears them; left in place, they would fail the test at its
        // end.
        EXPECT_FALSE(TakeWarnings().isEmpty()) << "the reasons are logged";
    }
}

} // namespace
} // namespace halvorn::app::testing
