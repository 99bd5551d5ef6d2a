#include "window/CombineOpener.h"

#include "services/MemoryTrim.h"
#include "viewmodels/combine/CombinedSource.h"
#include "viewmodels/common/QtServices.h"
#include "window/EditorOpener.h"
#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <utility>

namespace halvorn::app {

namespace {

constexpr auto CombineWindowUrl = "qrc:/Veldrin/qml/combine/CombineStacksWindow.qml";

} // namespace

// The model with the services it runs on, deleted together once the window has gone.
struct CombineOpener::CombineParts {
    std::unique_ptr<QtServices> Services = std::make_unique<QtServices>();
    std::unique_ptr<CombineStacksViewModel> Model;
};

CombineOpener::CombineOpener(QQmlEngine& engine, EditorOpener& editor, Needs needs, QObject* parent)
    : QObject(parent), m_engine(engine), m_editor(editor), m_needs(std::move(needs)) {}

CombineOpener::~CombineOpener() {
    // A window still being built goes before the model its objects were given.
    m_incubation.reset();
    if (m_window != nullptr) {
        if (m_model != nullptr) {
            m_model->CancelCombine();
        }
        delete m_window;
    }
}

bool CombineOpener::Open(std::vector<std::string> files) {
    if (m_window != nullptr) {
        BringToolWindowToFront(*m_window);
        if (m_model != nullptr && !files.empty()) {
            m_model->AddFiles(std::move(files));
        }
        return false;
    }
    if (m_opening) {
        // The window is being built: its model takes the files now.
        if (!files.empty()) {
            m_opening->Model->AddFiles(std::move(files));
        }
        return false;
    }
    m_opening = std::make_shared<CombineParts>();
    m_opening->Model = std::make_unique<CombineStacksViewModel>(std::move(files), m_needs.Night, m_needs.Culture,
                                                                m_opening->Services->Services());
    WindowIncubation::WhenLoaded(m_component, m_engine, CombineWindowUrl, *this, [this] { Build(); });
    return true;
}

void CombineOpener::Build() {
    if (!m_opening) {
        return;
    }
    m_incubation = std::make_unique<WindowIncubation>(
        *m_component,
        QVariantMap{{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(m_opening->Model.get()))},
                    {QStringLiteral("uiScale"), m_needs.Scale ? m_needs.Scale() : 1.0}},
        [this](QQuickWindow* window) {
            // Not from inside its own hand-over.
            QTimer::singleShot(0, this, [finished = std::shared_ptr<WindowIncubation>(std::move(m_incubation))] {});
            std::shared_ptr<CombineParts> parts = std::exchange(m_opening, nullptr);
            if (window == nullptr) {
                qWarning("The color picture window could not be made: %s", qPrintable(m_component->errorString()));
                return;
            }
            Show(*window, std::move(parts));
        });
}

void CombineOpener::Show(QQuickWindow& window, std::shared_ptr<CombineParts> parts) {
    m_model = parts->Model.get();
    connect(m_model, &CombineStacksViewModel::Combined, this, [this, window = &window, model = m_model] {
        if (model->LastCombined()) {
            HandOn(*model->LastCombined());
        }
        // A combination that ended after the window was closed still reaches the editor; closing twice is
        // harmless.
        window->close();
    });
    // The model goes after the window whose bindings read it.
    connect(&window, &QObject::destroyed, [parts] { parts->Model.reset(); });
    m_window = &window;
    PlaceBesideOwner(window, m_owner);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            OnClosed();
        }
    });
    window.show();
    emit CombineShown();
}

void CombineOpener::HandOn(const CombinedStacks& combined) {
    if (m_needs.Combined) {
        m_needs.Combined();
    }
    if (m_editor.IsOpen()) {
        if (QQuickWindow* editor = m_editor.Window()) {
            BringToolWindowToFront(*editor);
        }
        m_needs.Status(QString::fromUtf8(EditorOpenText), true);
        return;
    }
    m_editor.Request([combined, temporary = m_needs.TemporaryDirectory ? m_needs.TemporaryDirectory() : std::string()] {
        return EditorSourceFromFiles(combined, temporary);
    });
}

void CombineOpener::OnClosed() {
    if (m_window == nullptr) {
        return;
    }
    QQuickWindow* window = m_window;
    CombineStacksViewModel* model = m_model;
    m_window = nullptr;
    m_model = nullptr;
    if (model != nullptr) {
        model->CancelCombine();
    }
    // The model's destructor stops its pool and waits for the combination to notice the stop.
    m_closed.Release(*window);
    MemoryTrim::Soon(nullptr, std::chrono::milliseconds(TrimDelayMs));
    emit CombineClosed();
}

} // namespace halvorn::app
