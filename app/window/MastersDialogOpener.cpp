#include "window/MastersDialogOpener.h"

#include "window/ToolWindowPlacement.h"
#include "window/WindowIncubation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

#include <utility>

namespace halvorn::app {
namespace {

constexpr auto MastersWindowUrl = "qrc:/Veldrin/qml/workflow/WorkflowMastersWindow.qml";

} // namespace

MastersDialogOpener::MastersDialogOpener(QQmlEngine& engine, ScaleSource scale, QObject* parent)
    : QObject(parent), m_engine(engine), m_scale(std::move(scale)) {}

MastersDialogOpener::~MastersDialogOpener() {
    // The program is ending: nothing answers, nothing opens; a dialog being built goes before its model.
    m_answered = {};
    m_incubation.reset();
    m_opening.reset();
    delete m_window;
    delete m_model;
}

bool MastersDialogOpener::Ask(HandOffsPanel& handOffs, std::vector<std::unique_ptr<WorkflowMastersRow>> rows,
                              AnswerSink answered) {
    if (m_window != nullptr) {
        BringToolWindowToFront(*m_window);
        return false;
    }
    if (m_opening) {
        return false;
    }
    m_opening = std::make_unique<WorkflowMastersDialog>(&handOffs, std::move(rows));
    m_answered = std::move(answered);
    WindowIncubation::WhenLoaded(m_component, m_engine, MastersWindowUrl, *this, [this] { Build(); });
    return true;
}

void MastersDialogOpener::Build() {
    if (!m_opening) {
        return;
    }
    WindowIncubation::Into(
        m_incubation, *m_component,
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(m_opening.get()))},
         {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}},
        [this](QQuickWindow* window) {
            if (window == nullptr) {
                qWarning("The masters window could not be made: %s", qPrintable(m_component->errorString()));
                m_opening.reset();
                // The caller goes on without masters chosen, as after Cancel.
                QTimer::singleShot(0, this, [sink = std::exchange(m_answered, {})] {
                    if (sink) sink(std::nullopt);
                });
                return;
            }
            Show(*window);
        });
}

void MastersDialogOpener::Show(QQuickWindow& window) {
    m_model = m_opening.release();
    m_window = &window;
    // The model goes after the window whose bindings read it.
    connect(&window, &QObject::destroyed, m_model, &QObject::deleteLater);
    connect(m_model, &WorkflowMastersDialog::Answered, this, &MastersDialogOpener::OnAnswered);
    if (m_owner != nullptr) {
        window.setTransientParent(m_owner);
        // Centred on the main window it belongs to.
        window.setPosition(m_owner->x() + (m_owner->width() - window.width()) / 2,
                           m_owner->y() + (m_owner->height() - window.height()) / 2);
    }
    window.show();
    emit DialogShown();
}

void MastersDialogOpener::OnAnswered() {
    if (m_window == nullptr || m_model == nullptr) {
        return;
    }
    std::optional<WorkflowMastersDialog::Answer> answer = m_model->Result();
    QQuickWindow* window = m_window;
    m_window = nullptr;
    m_model = nullptr;
    window->hide();
    m_closed.Release(*window);
    // The caller goes on once the window has gone, never inside the click that answered.
    QTimer::singleShot(0, this, [sink = std::exchange(m_answered, {}), answer = std::move(answer)] {
        if (sink) sink(answer);
    });
}

} // namespace halvorn::app
