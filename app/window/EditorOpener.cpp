#include "window/EditorOpener.h"

#include "services/MemoryTrim.h"
#include "window/EditorWindowController.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <chrono>

namespace halvorn::app {

namespace {

constexpr auto EditorWindowUrl = "qrc:/Veldrin/qml/editor/EditorWindow.qml";

} // namespace

EditorOpener::EditorOpener(QQmlEngine& engine, EditorServices services, StatusSink status, ScaleSource scale,
                           QObject* parent)
    : QObject(parent), m_engine(engine), m_services(std::move(services)), m_status(std::move(status)),
      m_scale(std::move(scale)) {}

EditorOpener::~EditorOpener() {
    delete m_window.data();
}

void EditorOpener::Request(std::function<EditorSource()> makeSource) {
    if (m_window != nullptr || m_opening) {
        BringToFront();
        m_status(QStringLiteral("The editor is open: close it to edit another picture."), true);
        return;
    }
    m_opening = true;
    const std::weak_ptr<int> alive = m_alive;
    EditorViewModel::Open(
        std::move(makeSource), m_services,
        [this, alive](std::unique_ptr<EditorViewModel> model) {
            if (alive.expired()) {
                return;
            }
            m_opening = false;
            ShowEditor(std::move(model));
        },
        [this, alive](const std::string& message) {
            if (alive.expired()) {
                return;
            }
            m_opening = false;
            m_status(QStringLiteral("Could not open the editor: ") + QString::fromStdString(message), true);
        });
}

void EditorOpener::ShowEditor(std::unique_ptr<EditorViewModel> model) {
    const QString title = model->Title();
    auto* controller = new EditorWindowController(std::move(model), m_scale ? m_scale() : 1.0);
    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(EditorWindowUrl)));
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(controller))}}));
    if (window == nullptr) {
        // The reasons went to the Qt message log; without a window the model has nothing to show.
        qWarning("The editor window could not be made: %s", qPrintable(component.errorString()));
        delete controller;
        return;
    }
    // The model goes after the window whose bindings read it.
    connect(window, &QObject::destroyed, [controller] { delete controller; });
    m_window = window;
    m_controller = controller;
    if (m_owner != nullptr) {
        window->setTransientParent(m_owner);
        const QRect owner = m_owner->geometry();
        window->setPosition(owner.center() - QPoint(window->width() / 2, window->height() / 2));
    }
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            OnClosed();
        }
    });
    m_status(QStringLiteral("Editing ") + title + QStringLiteral("."), false);
    window->show();
    emit EditorShown();
}

void EditorOpener::BringToFront() {
    if (m_window == nullptr) {
        return;
    }
    m_window->showNormal();
    // Headless runs have no stacking order to change (and say so on every raise).
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_window->raise();
    }
    m_window->requestActivate();
}

void EditorOpener::OnClosed() {
    if (m_window == nullptr) {
        return;
    }
    // The window's own close handler has asked the running operation to stop; its work hands nothing back to a
    // model that is gone.
    QQuickWindow* window = m_window;
    m_window = nullptr;
    m_controller = nullptr;
    window->deleteLater();
    MemoryTrim::Soon(nullptr, std::chrono::milliseconds(TrimDelayMs));
    emit EditorClosed();
}

} // namespace halvorn::app
