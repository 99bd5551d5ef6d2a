#include "window/EditorOpener.h"

#include "services/MemoryTrim.h"
#include "viewmodels/edit/EditPanel.h"
#include "viewmodels/editor/ProjectOpener.h"
#include "window/EditorProjectActions.h"
#include "window/EditorWindowController.h"
#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

namespace halvorn::app {

namespace {

constexpr auto EditorWindowUrl = "qrc:/Veldrin/qml/editor/EditorWindow.qml";

// Nothing of the model's own work is still to end: it is not busy, or busy only because its opening failed (its
// stack could not be read, or its full picture could not be made), which holds it busy with nothing running.
bool WorkEnded(const EditorViewModel& model) {
    return !model.Busy() || model.FailedToRead() || model.FailedFullPicture();
}

// The model a window built ahead of its opening binds until it is handed its own: a black pixel in colour (most
// pictures are). It keeps nothing (no recovery project, no spilled history steps), finds no outside program and
// solves nothing, and it waits for a window to draw it before it gives its gradient advice, which none does.
std::unique_ptr<EditorViewModel> BlankModel(const EditorServices& services) {
    EditorServices quiet = services;
    quiet.Tools = nullptr;
    quiet.Solver = nullptr;
    quiet.CatalogueCache = std::nullopt;
    quiet.HistorySpillBudget = 0;
    quiet.RecoveryFolder = std::nullopt;
    EditorSource source;
    source.Picture = LinearPicture{.Planes = {{0.0f}, {0.0f}, {0.0f}}, .Width = 1, .Height = 1};
    auto model = std::make_unique<EditorViewModel>(EditorOpening::Prepare(std::move(source)), std::move(quiet));
    model->AssessAfterTheWindowDrew();
    return model;
}

QVariant ObjectValue(QObject* object) {
    return QVariant::fromValue(object);
}

} // namespace

EditorOpener::EditorOpener(QQmlEngine& engine, EditorServices services, StatusSink status, ScaleSource scale,
                           StatusWithdrawal withdraw, QObject* parent)
    : QObject(parent), m_engine(engine), m_services(std::move(services)), m_status(std::move(status)),
      m_withdraw(std::move(withdraw)), m_scale(std::move(scale)) {}

EditorOpener::~EditorOpener() {
    // A window still being built goes first, then the model its objects were given.
    m_incubation.reset();
    delete m_incubating.data();
    delete m_ahead.data();
    delete m_aheadBlank.data();
    delete m_window.data();
    // Closed windows whose deferred deletion has not come yet go now, while their controllers can still be let go
    // here: a controller left behind would keep its model's timers and renders running on services that are gone.
    m_closed.Clear();
    // The pool that ran their work has been stopped and waited for by now, or the program ends.
    for (const QPointer<EditorWindowController>& controller : m_closing) {
        delete controller.data();
    }
}

void EditorOpener::Request(std::function<EditorSource()> makeSource) {
    if (IsOpen()) {
        RefuseWhileOpen(true);
        return;
    }
    Open(std::move(makeSource));
}

void EditorOpener::OnEditClicked(EditPanel& edit) {
    if (IsOpen()) {
        RefuseWhileOpen(false);
        return;
    }
    const std::weak_ptr<int> alive = m_alive;
    edit.PrepareEditorAsync([this, alive](std::optional<EditorSource> source) {
        if (alive.expired() || !source) {
            return;
        }
        if (IsOpen()) {
            RefuseWhileOpen(false);
            return;
        }
        auto held = std::make_shared<EditorSource>(std::move(*source));
        Open([held] { return std::move(*held); });
    });
}

bool EditorOpener::HoldQuit(std::function<void()> goOn) {
    if (m_window == nullptr || m_controller == nullptr || !m_controller->Projects()->HoldQuit()) {
        return false;
    }
    m_quitGoOn = std::move(goOn);
    BringToFront();
    return true;
}

void EditorOpener::GoOnQuitting() {
    if (std::function<void()> goOn = std::exchange(m_quitGoOn, {})) {
        // Not from inside the editor window's own closing.
        QTimer::singleShot(0, this, std::move(goOn));
    }
}

void EditorOpener::CloseForQuit() {
    // Nothing more is built ahead, and what was goes now.
    m_quitting = true;
    m_keepAhead = false;
    DropAhead();
    if (m_incubation || m_incubating != nullptr) {
        // The window being built is dropped before it shows; its model goes once its work has ended.
        m_incubation.reset();
        m_opening = false;
        m_waitingDone = {};
        if (m_incubating != nullptr) {
            ReleaseWhenIdle(std::exchange(m_incubating, nullptr));
        }
        emit EditorOpenFailed();
        return;
    }
    if (m_window == nullptr) {
        return;
    }
    if (m_controller != nullptr) {
        // The owner closes: the editor goes whatever is unsaved, without its question.
        m_controller->Projects()->PassClosing();
        m_controller->OnClosed();
    }
    m_window->close();
    OnClosed();
}

void EditorOpener::RefuseWhileOpen(bool isError) {
    BringToFront();
    m_status(QString::fromLatin1(OpenText), isError);
}

void EditorOpener::RequestProject(const QString& folder, std::function<void(std::optional<QString>)> done) {
    if (IsOpen()) {
        RefuseWhileOpen(true);
        if (done) {
            done(QStringLiteral("The editor is open: close it to open another picture."));
        }
        return;
    }
    Open([folder = folder.toStdString(), temporary = EditPanel::DefaultTemporaryDirectory()] {
        return ProjectOpener::Open(folder, temporary);
    }, QStringLiteral("Could not open the project: "), std::move(done));
}

void EditorOpener::Open(std::function<EditorSource()> makeSource, QString failurePrefix,
                        std::function<void(std::optional<QString>)> done) {
    m_opening = true;
    // The QML loads while the model is made.
    WhenWindowLoaded({});
    const std::weak_ptr<int> alive = m_alive;
    EditorViewModel::Open(
        std::move(makeSource), m_services,
        [this, alive, done](std::unique_ptr<EditorViewModel> model) {
            if (alive.expired()) {
                return;
            }
            // The gradient's advice waits for the window's first drawn preview (ShowMade), also when the model's
            // first render ends while the window's QML is still loading.
            model->AssessAfterTheWindowDrew();
            // A stack is read while the window is built: a read that fails takes the window away again.
            connect(model.get(), &EditorViewModel::ReadFailed, this,
                    [this, failing = model.get()](const QString& message) { DropUnreadOpening(*failing, message); });
            auto held = std::make_shared<std::unique_ptr<EditorViewModel>>(std::move(model));
            WhenWindowLoaded([this, held, done] { ShowEditor(std::move(*held), done); });
        },
        [this, alive, failurePrefix, done](const std::string& message) {
            if (alive.expired()) {
                return;
            }
            m_opening = false;
            const QString text = failurePrefix + QString::fromStdString(message);
            m_status(text, true);
            if (done) {
                done(text);
            }
            emit EditorOpenFailed();
        });
}

void EditorOpener::WhenWindowLoaded(std::function<void()> then) {
    WindowIncubation::WhenLoaded(m_component, m_engine, EditorWindowUrl, *this, std::move(then));
}

void EditorOpener::DropUnreadOpening(const EditorViewModel& model, const QString& message) {
    const bool building = m_incubation != nullptr && m_incubating != nullptr && m_incubating->Model() == &model;
    const bool shown = m_window != nullptr && m_controller != nullptr && m_controller->Model() == &model;
    if (!building && !shown) {
        // The window's QML is still loading (ShowEditor drops the model and says why), or the window was closed
        // already (its model goes as it is let go).
        return;
    }
    m_status(message, true);
    if (building) {
        // Still being built: the window never shows (one built ahead goes on, for the next opening).
        if (!m_buildingAhead) {
            m_incubation.reset();
        }
        m_waitingDone = {};
        m_opening = false;
        if (EditorWindowController* controller = std::exchange(m_incubating, nullptr)) {
            m_closing.emplace_back(controller);
            // Not from inside the model's own notification; nothing of its opening runs any more.
            controller->deleteLater();
        }
        emit EditorOpenFailed();
        return;
    }
    // Shown with nothing in it: it goes, with nothing unsaved to ask about.
    m_controller->Projects()->PassClosing();
    m_controller->OnClosed();
    m_window->close();
    OnClosed();
    emit EditorOpenFailed();
}

void EditorOpener::ShowEditor(std::unique_ptr<EditorViewModel> model, OpeningDone done) {
    if (model->FailedToRead()) {
        m_opening = false;
        m_status(model->Status(), true);
        if (done) {
            done(model->Status());
        }
        emit EditorOpenFailed();
        return;
    }
    auto* controller = new EditorWindowController(std::move(model), m_scale ? m_scale() : 1.0);
    if (m_ahead != nullptr) {
        m_incubating = controller;
        m_waitingDone = std::move(done);
        HandOverAhead();
        return;
    }
    if (m_buildingAhead) {
        // The window being built ahead takes the model once it is built.
        m_incubating = controller;
        m_waitingDone = std::move(done);
        return;
    }
    BuildFor(controller, std::move(done));
}

void EditorOpener::BuildFor(EditorWindowController* controller, OpeningDone done) {
    const QString title = controller->Model()->Title();
    m_incubating = controller;
    // The window's objects are built between frames; the opener counts as open meanwhile.
    m_incubation = std::make_unique<WindowIncubation>(
        *m_component,
        QVariantMap{{QStringLiteral("controller"), QVariant::fromValue(static_cast<QObject*>(controller))}},
        [this, controller, title, done](QQuickWindow* window) {
            // Not from inside its own hand-over.
            QTimer::singleShot(0, this, [finished = std::shared_ptr<WindowIncubation>(std::move(m_incubation))] {});
            m_incubating = nullptr;
            m_opening = false;
            if (window == nullptr) {
                // The reasons went to the Qt message log; without a window the model has nothing to show.
                qWarning("The editor window could not be made: %s", qPrintable(m_component->errorString()));
                delete controller;
                emit EditorOpenFailed();
                return;
            }
            ShowMade(*window, *controller, title);
            if (done) {
                done(std::nullopt);
            }
        });
}

void EditorOpener::KeepOneAhead() {
    if (m_quitting) {
        return;
    }
    m_keepAhead = true;
    BuildAhead();
}

void EditorOpener::BuildAhead() {
    // An opening whose model is still being made takes the window built meanwhile.
    if (!m_keepAhead || m_window != nullptr || m_incubation != nullptr || m_ahead != nullptr) {
        return;
    }
    WhenWindowLoaded([this] {
        // Asked again while the QML loaded, or an editor shown or built meanwhile.
        if (!m_keepAhead || m_window != nullptr || m_incubation != nullptr || m_ahead != nullptr) {
            return;
        }
        auto* blank = new EditorWindowController(BlankModel(m_services), m_scale ? m_scale() : 1.0);
        m_aheadBlank = blank;
        m_buildingAhead = true;
        m_incubation = std::make_unique<WindowIncubation>(
            *m_component,
            QVariantMap{{QStringLiteral("controller"), ObjectValue(blank)},
                        {QStringLiteral("standingBy"), true}},
            [this](QQuickWindow* window) {
                // Not from inside its own hand-over.
                QTimer::singleShot(0, this,
                                   [finished = std::shared_ptr<WindowIncubation>(std::move(m_incubation))] {});
                m_buildingAhead = false;
                if (window == nullptr) {
                    qWarning("The editor window could not be made: %s", qPrintable(m_component->errorString()));
                    delete m_aheadBlank.data();
                    if (EditorWindowController* waiting = std::exchange(m_incubating, nullptr)) {
                        // The opening waiting for it has a window built for it, which says why it cannot.
                        BuildFor(waiting, std::exchange(m_waitingDone, {}));
                    }
                    return;
                }
                m_ahead = window;
                if (m_incubating != nullptr) {
                    HandOverAhead();
                }
            });
    });
}

void EditorOpener::HandOverAhead() {
    QQuickWindow* window = std::exchange(m_ahead, nullptr).data();
    EditorWindowController* blank = std::exchange(m_aheadBlank, nullptr).data();
    EditorWindowController* controller = std::exchange(m_incubating, nullptr).data();
    const OpeningDone done = std::exchange(m_waitingDone, {});
    m_opening = false;
    // Every binding of the window now reads the opening's model.
    window->setProperty("controller", ObjectValue(controller));
    window->setProperty("standingBy", false);
    if (blank != nullptr) {
        // Not from inside the bindings' change; let go with this object at the latest.
        std::erase_if(m_closing, [](const QPointer<EditorWindowController>& gone) { return gone.isNull(); });
        m_closing.emplace_back(blank);
        blank->deleteLater();
    }
    ShowMade(*window, *controller, controller->Model()->Title());
    if (done) {
        done(std::nullopt);
    }
}

void EditorOpener::DropAhead() {
    if (m_buildingAhead) {
        // Finished before it goes, its loaders' and lists' own builds too: a build dropped half way leaves its
        // objects counted as being made, which the engine's end warns of.
        WindowIncubation::FinishAll(m_engine);
        m_incubation.reset();
        m_buildingAhead = false;
    }
    delete m_ahead.data();
    delete m_aheadBlank.data();
}

void EditorOpener::ShowMade(QQuickWindow& window, EditorWindowController& controller, const QString& title) {
    // The model goes after the window whose bindings read it, and after its work.
    QPointer<EditorWindowController> held = &controller;
    connect(&window, &QObject::destroyed, this, [this, held] {
        if (held != nullptr) {
            ReleaseWhenIdle(held);
        }
    });
    m_window = &window;
    m_controller = &controller;
    connect(controller.Model(), &EditorViewModel::ProjectSaved, this, &EditorOpener::ProjectSaved);
    connect(controller.Projects(), &EditorProjectActions::QuitMayGoOn, this, &EditorOpener::GoOnQuitting);
    connect(controller.Projects(), &EditorProjectActions::QuitKept, this, [this] { m_quitGoOn = {}; });
    // Frames are swapped on the render thread and heard here through a queued call; the first that shows the
    // preview starts the gradient's advice, which so never competes with the opening for the processor, and lets a
    // stand-in at preview size make way for the full picture.
    auto firstPreview = std::make_shared<QMetaObject::Connection>();
    *firstPreview = connect(
        &window, &QQuickWindow::frameSwapped, &controller,
        [held, firstPreview] {
            EditorViewModel* model = held != nullptr ? held->Model() : nullptr;
            if (model != nullptr && !model->View()->ShownPreview().isNull()) {
                QObject::disconnect(*firstPreview);
                model->FirstPreviewShown();
            }
        },
        Qt::QueuedConnection);
    PlaceBesideOwner(window, m_owner);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            OnClosed();
        }
    });
    m_editingText = QStringLiteral("Editing ") + title + QStringLiteral(".");
    m_status(m_editingText, false);
    window.show();
    emit EditorShown();
}

void EditorOpener::ReleaseWhenIdle(EditorWindowController* controller) {
    EditorViewModel& model = *controller->Model();
    // A window that is gone never draws the first preview: a model still showing its stand-in stops waiting for it.
    model.FirstPreviewShown();
    if (WorkEnded(model)) {
        delete controller;
        return;
    }
    m_closing.emplace_back(controller);
    const auto release = [this, controller] {
        if (!WorkEnded(*controller->Model())) {
            return;
        }
        std::erase(m_closing, QPointer<EditorWindowController>(controller));
        // Not from inside the model's own notification.
        controller->deleteLater();
    };
    connect(&model, &EditorViewModel::BusyChanged, controller, release);
    connect(&model, &EditorViewModel::ReadFailed, controller, release);
    connect(&model, &EditorViewModel::FullPictureFailed, controller, release);
}

void EditorOpener::BringToFront() {
    if (m_window == nullptr) {
        return;
    }
    BringToolWindowToFront(*m_window);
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
    m_closed.Release(*window);
    if (m_withdraw) {
        m_withdraw(std::exchange(m_editingText, {}));
    }
    MemoryTrim::Soon(nullptr, std::chrono::milliseconds(TrimDelayMs));
    emit EditorClosed();
    GoOnQuitting();
    if (m_keepAhead) {
        // The next opening finds its window built; not from inside the window's own closing.
        QTimer::singleShot(0, this, [this] { BuildAhead(); });
    }
}

} // namespace halvorn::app
