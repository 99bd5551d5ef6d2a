#include "window/WorkflowOpener.h"

#include "services/MemoryTrim.h"
#include "window/EditorOpener.h"
#include "window/EditorProjectActions.h"
#include "window/EditorWindowController.h"
#include "window/MosaicOpener.h"
#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QEvent>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace halvorn::app {
namespace {

constexpr auto WorkflowWindowUrl = "qrc:/Veldrin/qml/workflow/WorkflowWindow.qml";

} // namespace

WorkflowOpener::WorkflowOpener(QQmlEngine& engine, ViewModelServices services, EditorServices editorServices,
                               StatusSink status, ScaleSource scale, QObject* parent)
    : QObject(parent), m_engine(engine), m_services(services), m_status(std::move(status)), m_scale(std::move(scale)) {
    // The editor reports to the status line of the workflow window open at the time.
    m_editor = std::make_unique<EditorOpener>(
        engine, std::move(editorServices),
        [this](const QString& text, bool isError) {
            if (m_model != nullptr) m_model->SetStatus(text, isError);
        },
        m_scale);
    connect(m_editor.get(), &EditorOpener::EditorClosed, this, [this] {
        if (m_handOff != nullptr) m_handOff->EditorClosed();
        if (std::exchange(m_closeAfterEditor, false) && m_window != nullptr) {
            m_window->close();
        }
    });
    m_fineTune = std::make_unique<MosaicOpener>(
        engine, [] { return MosaicServices::ForProgram(nullptr); },
        [this](const QString& text, bool isError) {
            if (m_model != nullptr) m_model->SetStatus(text, isError);
        },
        m_scale, [this](std::function<EditorSource()> makeSource) { m_editor->Request(std::move(makeSource)); });
    connect(m_editor.get(), &EditorOpener::EditorShown, this, [this] {
        if (EditorWindowController* controller = m_editor->Controller()) {
            // The question put away keeps the editor, and so the workflow window, open.
            connect(controller->Projects(), &EditorProjectActions::ClosingKept, this,
                    [this] { m_closeAfterEditor = false; });
        }
    });
}

bool WorkflowOpener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched == m_window && m_editor->Window() != nullptr) {
        EditorWindowController* controller = m_editor->Controller();
        if (controller != nullptr && controller->Projects()->HoldClosing()) {
            // The editor asks first; its answer closes it, and this window follows.
            m_closeAfterEditor = true;
            m_editor->BringToFront();
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

WorkflowOpener::~WorkflowOpener() {
    // A window still being built goes before the model its objects were given; the model clears its scratch.
    m_incubation.reset();
    if (m_opening) {
        m_opening->Model->Dispose();
    }
    if (m_window != nullptr) {
        // The program is ending: the run is cancelled and the scratch folder goes with the model.
        if (m_model != nullptr) m_model->Dispose();
        delete m_window;
    }
    // Closed windows whose deferred deletion has not come yet go now, with their models, while the services those
    // run on still exist.
    m_closed.Clear();
}

bool WorkflowOpener::FrontIfOpen() {
    if (m_window == nullptr && !m_opening) {
        return false;
    }
    if (m_window != nullptr) {
        BringToolWindowToFront(*m_window);
    }
    m_status(QStringLiteral("The workflow window is open: close it to open another target's."), false);
    return true;
}

bool WorkflowOpener::Open(WorkflowSetup setup) {
    if (FrontIfOpen()) {
        return false;
    }
    auto opening = std::make_shared<Opening>();
    opening->Model = std::make_unique<WorkflowViewModel>(std::move(setup), m_services);
    opening->HandOff = std::make_unique<WorkflowEditorHandOff>(*opening->Model, EditorPortFor(opening->Model.get()));
    m_opening = opening;
    WindowIncubation::WhenLoaded(m_component, m_engine, WorkflowWindowUrl, *this, [this] { Build(); });
    return true;
}

void WorkflowOpener::Build() {
    if (!m_opening) {
        return;
    }
    const Opening& opening = *m_opening;
    m_incubation = std::make_unique<WindowIncubation>(
        *m_component,
        QVariantMap{
            {QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(opening.Model.get()))},
            {QStringLiteral("editorHandOff"), QVariant::fromValue(static_cast<QObject*>(opening.HandOff.get()))},
            {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}},
        [this](QQuickWindow* window) {
            // Not from inside its own hand-over.
            QTimer::singleShot(0, this, [finished = std::shared_ptr<WindowIncubation>(std::move(m_incubation))] {});
            const std::shared_ptr<Opening> opening = std::exchange(m_opening, nullptr);
            if (window == nullptr) {
                // The reasons went to the Qt message log; the model clears what it was given as it goes.
                qWarning("The workflow window could not be made: %s", qPrintable(m_component->errorString()));
                return;
            }
            Show(*window, std::move(opening->Model), std::move(opening->HandOff));
        });
}

void WorkflowOpener::Show(QQuickWindow& window, std::unique_ptr<WorkflowViewModel> model,
                          std::unique_ptr<WorkflowEditorHandOff> handOff) {
    WorkflowViewModel* shown = model.release();
    WorkflowEditorHandOff* handing = handOff.release();
    // The model and the hand-off go after the window whose bindings read them.
    connect(&window, &QObject::destroyed, [shown, handing] {
        delete handing;
        delete shown;
    });
    m_window = &window;
    window.installEventFilter(this);
    m_model = shown;
    m_handOff = handing;
    m_editor->SetOwner(&window);
    connect(shown, &WorkflowViewModel::MosaicFineTuneRequested, this, &WorkflowOpener::OpenFineTune);
    PlaceBesideOwner(window, m_owner);
    connect(&window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible) {
            OnClosed();
        }
    });
    window.show();
    emit WorkflowShown();
}

WorkflowEditorHandOff::EditorPort WorkflowOpener::EditorPortFor(QPointer<WorkflowViewModel> model) {
    return WorkflowEditorHandOff::EditorPort{
        .IsOpen = [this] { return m_editor->IsOpen(); },
        .Raise = [this] { m_editor->BringToFront(); },
        .Open =
            [this, model](EditorSource source, std::function<void(bool)> opened) {
                if (model == nullptr || model != m_model || m_editor->IsOpen()) {
                    opened(false);
                    return;
                }
                // One answer per opening: whichever of the two comes first.
                auto answer = std::make_shared<std::function<void(bool)>>(std::move(opened));
                auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
                const auto reply = [answer, connections](bool shown) {
                    for (const QMetaObject::Connection& connection : *connections) disconnect(connection);
                    if (*answer) std::exchange(*answer, {})(shown);
                };
                connections->push_back(connect(m_editor.get(), &EditorOpener::EditorShown, this, [reply] { reply(true); }));
                connections->push_back(
                    connect(m_editor.get(), &EditorOpener::EditorOpenFailed, this, [reply] { reply(false); }));
                auto held = std::make_shared<EditorSource>(std::move(source));
                m_editor->Request([held] { return std::move(*held); });
            }};
}

void WorkflowOpener::OnClosed() {
    if (m_window == nullptr) {
        return;
    }
    QQuickWindow* window = m_window;
    // The editor and the fine-tune stitcher belong to the window and close with it (the stitcher handing its
    // mosaic back first).
    if (m_editor != nullptr) m_editor->CloseForQuit();
    if (m_fineTune != nullptr) m_fineTune->Close();
    if (m_model != nullptr) {
        m_model->Dispose();
    }
    m_window = nullptr;
    m_model = nullptr;
    m_closed.Release(*window);
    MemoryTrim::Soon(nullptr, std::chrono::milliseconds(TrimDelayMs));
    emit WorkflowClosed();
}

void WorkflowOpener::OpenFineTune(bool continueOnApply) {
    if (m_model == nullptr) {
        return;
    }
    std::optional<MosaicSetup> setup = m_model->CreateMosaicFineTuneSetup(continueOnApply);
    if (!setup || !m_fineTune->OpenFineTune(std::move(*setup), m_window)) {
        return;
    }
    // Continue hands the trimmed mosaic back first (waiting for a recompose), then closes the stitcher.
    MosaicViewModel* opened = m_fineTune->Model();
    m_model->SetPendingFineTune([this, opened = QPointer<MosaicViewModel>(opened)](std::function<void()> then) {
        if (opened == nullptr || opened != m_fineTune->Model()) {
            then();
            return;
        }
        opened->ApplyToWorkflow();
        const auto finish = [this, opened, then] {
            // A write-back that failed keeps the pause waiting and the stitcher open with its message.
            if (opened == nullptr || !opened->AppliedToWorkflow())
                return;
            then();
            m_fineTune->Close();
        };
        if (!opened->Busy()) {
            finish();
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(opened, &MosaicViewModel::BusyChanged, this, [opened, connection, finish] {
            if (opened != nullptr && !opened->Busy()) {
                disconnect(*connection);
                finish();
            }
        });
    });
}

} // namespace halvorn::app
