#include "shell/Shell.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

namespace halvorn::app {

namespace {

constexpr auto MainWindowUrl = "qrc:/Veldrin/qml/Main.qml";

// Fusion draws the same on every platform, so what the user sees does not depend on the desktop theme.
constexpr auto ControlsStyle = "Fusion";

} // namespace

Shell::Shell(AppSettings& settings, QObject* parent) : QObject(parent), m_settings(settings) {
    QCoreApplication::setApplicationName(QStringLiteral("Veldrin"));
    QCoreApplication::setOrganizationName(QStringLiteral("Halvorn"));
    QGuiApplication::setQuitOnLastWindowClosed(true);
    QQuickStyle::setStyle(QString::fromLatin1(ControlsStyle));
    m_engine = std::make_unique<QQmlApplicationEngine>();
}

Shell::~Shell() = default;

bool Shell::LoadMainWindow() {
    m_engine->load(QUrl(QString::fromLatin1(MainWindowUrl)));
    return MainWindow() != nullptr;
}

QQuickWindow* Shell::MainWindow() const {
    const auto roots = m_engine->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

} // namespace halvorn::app
