#include "window/MastersDialogOpener.h"

#include "window/ToolWindowPlacement.h"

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
    // The program is ending: nothing answers, nothing opens.
    m_answered = {};
    delete m_window;
    delete m_model;
}

bool MastersDialogOpener::Ask(HandOffsPanel& handOffs, std::vector<std::unique_ptr<WorkflowMastersRow>> rows,
                              AnswerSink answered) {
    if (m_window != nullptr) {
        BringToolWindowToFront(*m_window);
        return false;
    }
    auto model = std::make_unique<WorkflowMastersDialog>(&handOffs, std::move(rows));
    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(MastersWindowUrl)));
    if (component.isError()) {
        qWarning("The masters window could not be loaded: %s", qPrintable(component.errorString()));
        return false;
    }
    auto* window = qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(model.get()))},
         {QStringLiteral("uiScale"), m_scale ? m_scale() : 1.0}}));
    if (window == nullptr) {
        qWarning("The masters window could not be made: %s", qPrintable(component.errorString()));
        return false;
    }
    m_model = model.release();
    m_window = window;
    m_answered = std::move(answered);
    // The model goes after the window whose bindings read it.
    connect(window, &QObject::destroyed, m_model, &QObject::deleteLater);
    connect(m_model, &WorkflowMastersDialog::Answered, this, &MastersDialogOpener::OnAnswered);
    if (m_owner != nullptr) {
        window->setTransientParent(m_owner);
    }
    if (m_owner != nullptr) {
        // Centred on the main window it belongs to.
        window->setPosition(m_owner->x() + (m_owner->width() - window->width()) / 2,
                            m_owner->y() + (m_owner->height() - window->height()) / 2);
    }
    window->show();
    emit DialogShown();
    return true;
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
    window->deleteLater();
    // The caller goes on once the window has gone, never inside the click that answered.
    QTimer::singleShot(0, this, [sink = std::exchange(m_answered, {}), answer = std::move(answer)] {
        if (sink) sink(answer);
    });
}

} // namespace halvorn::app
