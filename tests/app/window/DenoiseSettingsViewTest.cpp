/*
 * Loads the denoise settings panel into a real window and checks that its rows, labels and check
 * boxes follow the settings object, and that a slider writes back to it. The fixture offers
 * m_settings to QML under the name "denoise"; a test changes that object, lets the event loop turn
 * and reads the items by object name. Messages that Qt reports meanwhile gather in g_messages and
 * fail the test when the fixture goes.
 */
#include "services/NightVision.h"
#include "viewmodels/editor/DenoiseSettings.h"
#include "window/Theme.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvorn::app {
namespace {

// Global because Qt's message handler is a plain function that cannot carry state of its own. The
// fixture's constructor empties it, so one test's warnings do not count against the next.
QStringList g_messages;

void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg && type != QtInfoMsg) {
        g_messages << message;
    }
}

// The panel hosted alone in a window over a settings object of its own, as the workflow window hosts it; any QML
// warning fails the test.
class DenoiseSettingsView : public ::testing::Test {
protected:
    DenoiseSettingsView() {
        g_messages.clear();
        // Installed before the engine loads anything, so that warnings from loading the panel
        // count too.
        m_previous = qInstallMessageHandler(CollectWarnings);
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        new Theme(m_night, m_engine);
        // Has to be set before the component is created, since the binding "settings: denoise"
        // looks the name up then.
        m_engine.rootContext()->setContextProperty(QStringLiteral("denoise"), &m_settings);
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Veldrin\nWindow { width: 360; height: 420; visible: true\n"
                          "DenoiseSettingsView { settings: denoise; width: 340 } }",
                          QUrl(QStringLiteral("qrc:/DenoiseSettingsViewTest.qml")));
        // The result is null when the QML does not load or its root is no window. The error text
        // is then reported, and Item answers nullptr from there on.
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_NE(m_window, nullptr) << component.errorString().toStdString();
        if (m_window) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        }
    }

    ~DenoiseSettingsView() override {
        // The window goes while the collecting handler is still in place, so warnings from its
        // teardown are counted. The former handler is put back before the check, as it must not
        // outlast the test.
        m_window.reset();
        qInstallMessageHandler(m_previous);
        EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join('\n').toStdString();
    }

    QQuickItem* Item(const QString& name) const {
        return m_window ? m_window->findChild<QQuickItem*>(name) : nullptr;
    }

    // The value rows shown, in order, by their label texts.
    std::vector<std::string> ShownRows() const {
        std::vector<std::string> shown;
        // The order of the result comes from this list and not from the places on screen, so a row
        // moved in the QML would not show up here.
        for (const char* name : {"Strength", "HfIntensity", "HfColor", "LfIntensity", "LfColor", "Scale", "Iterations"}) {
            QQuickItem* label = Item(QStringLiteral("Denoise%1Label").arg(QLatin1String(name)));
            // A Qt Quick item inside a hidden parent reports itself as not visible, so the label
            // of a hidden row is left out.
            if (label != nullptr && label->isVisible()) {
                shown.push_back(label->property("text").toString().toStdString());
            }
        }
        return shown;
    }

    // Members are destroyed from the last to the first: the engine goes before the settings and
    // the night vision object that it was given, which must stay declared above it.
    DenoiseSettings m_settings;
    NightVision m_night{false};
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    QtMessageHandler m_previous = nullptr;
};

// Name becomes the end of the test's name, so it has to be unique and made of letters and digits.
struct SplitCase {
    const char* Name;
    bool SeparateColor;
    bool SeparateFrequency;
    std::vector<std::string> Rows;
};

class DenoiseSettingsViewSplits : public DenoiseSettingsView, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(DenoiseSettingsViewSplits, ShowTheRowsAndLabelsOfTheSeparations) {
    m_settings.SetSeparateColor(GetParam().SeparateColor);
    m_settings.SetSeparateFrequency(GetParam().SeparateFrequency);
    // Lets queued updates run before the items are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownRows(), GetParam().Rows);
    ASSERT_NE(Item("DenoiseSeparateColorCheck"), nullptr);
    EXPECT_EQ(Item("DenoiseSeparateColorCheck")->property("checked").toBool(), GetParam().SeparateColor);
    EXPECT_EQ(Item("DenoiseSeparateFrequencyCheck")->property("checked").toBool(), GetParam().SeparateFrequency);
}

INSTANTIATE_TEST_SUITE_P(
    Splits, DenoiseSettingsViewSplits,
    ::testing::Values(SplitCase{"None", false, false, {"Strength", "Iterations"}},
                      SplitCase{"ColourOnly", true, false, {"Intensity", "Color", "Iterations"}},
                      SplitCase{"FrequencyOnly", false, true, {"HF", "LF", "Scale (px)", "Iterations"}},
                      SplitCase{"Both", true, true,
                                {"HF intensity", "HF color", "LF intensity", "LF color", "Scale (px)",
                                 "Iterations"}}),
    [](const auto& info) { return info.param.Name; });

TEST_F(DenoiseSettingsView, AReducedPanelShowsTheStrengthAloneAndNoChecks) {
    m_settings.SetFull(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(ShownRows(), std::vector<std::string>{"Strength"});
    // In the reduced panel the check boxes still exist and are just hidden.
    ASSERT_NE(Item("DenoiseSeparateColorCheck"), nullptr);
    EXPECT_FALSE(Item("DenoiseSeparateColorCheck")->isVisible());
    EXPECT_FALSE(Item("DenoiseSeparateFrequencyCheck")->isVisible());
}

TEST_F(DenoiseSettingsView, ValuesFollowTheSettingsAndTheirSlidersWriteBack) {
    m_settings.SetScale(42);
    QCoreApplication::processEvents();
    ASSERT_NE(Item("DenoiseScaleValue"), nullptr);
    EXPECT_EQ(Item("DenoiseScaleValue")->property("text").toString(), QStringLiteral("42"));
    // The number is written with the locale's decimal mark, so the expectation is formed through
    // QLocale too: 0.55 or 0,55.
    EXPECT_EQ(Item("DenoiseHfColorValue")->property("text").toString(), QLocale().toString(0.55, 'f', 2));
    QQuickItem* slider = Item("DenoiseHfColorSlider");
    ASSERT_NE(slider, nullptr);
    QMetaObject::invokeMethod(slider, "increase");
    // Qt's slider emits moved for a move by the user and not for a call to increase, so the test
    // raises the signal itself.
    QMetaObject::invokeMethod(slider, "moved");
    EXPECT_NE(m_settings.HfColor(), 0.55);
}

} // namespace
} // namespace halvorn::app
