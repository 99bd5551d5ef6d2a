#include "window/WindowIncubation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <utility>

namespace halvorn::app {

namespace {

// The processor time the calling thread has had.
std::chrono::nanoseconds ThreadProcessorTime() {
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

} // namespace

WindowIncubation::WindowIncubation(QQmlComponent& component, const QVariantMap& properties, Made made)
    : QQmlIncubator(component.engine() != nullptr && component.engine()->incubationController() != nullptr
                        ? QQmlIncubator::Asynchronous
                        : QQmlIncubator::Synchronous),
      m_done(std::move(made)) {
    if (!component.isReady()) {
        // Qt makes nothing of a component that failed to load: the hand-over says so.
        qWarning("The window's QML could not be loaded: %s", qPrintable(component.errorString()));
        statusChanged(QQmlIncubator::Error);
        return;
    }
    setInitialProperties(properties);
    component.create(*this);
}

void WindowIncubation::WhenLoaded(std::unique_ptr<QQmlComponent>& component, QQmlEngine& engine, const char* url,
                                  QObject& context, std::function<void()> then) {
    if (!component) {
        component = std::make_unique<QQmlComponent>(&engine);
        component->loadUrl(QUrl(QString::fromLatin1(url)), QQmlComponent::Asynchronous);
    }
    if (!then) {
        return;
    }
    if (!component->isLoading()) {
        then();
        return;
    }
    QObject::connect(component.get(), &QQmlComponent::statusChanged, &context, [then = std::move(then)] { then(); },
                     Qt::SingleShotConnection);
}

void WindowIncubation::Into(std::unique_ptr<WindowIncubation>& slot, QQmlComponent& component,
                            const QVariantMap& properties, Made made) {
    slot = std::make_unique<WindowIncubation>(component, properties, [&slot, made = std::move(made)](QQuickWindow* window) {
        // Not from inside its own hand-over.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [finished = std::shared_ptr<WindowIncubation>(std::move(slot))] {});
        made(window);
    });
}

void WindowIncubation::FinishAll(QQmlEngine& engine) {
    QQmlIncubationController* incubation = engine.incubationController();
    if (incubation == nullptr) {
        return;
    }
    const std::chrono::nanoseconds started = ThreadProcessorTime();
    QElapsedTimer waited;
    waited.start();
    while (incubation->incubatingObjectCount() > 0 && ThreadProcessorTime() - started < std::chrono::seconds(2) &&
           waited.elapsed() < 20000) {
        incubation->incubateFor(10);
    }
}

WindowIncubation::~WindowIncubation() {
    // Built but not handed over: nobody else holds it.
    delete m_made.data();
    // Qt leaves a window cleared half way to a deferred deletion, which may come after the engine has gone, with
    // its lists' delegates still being made: it goes now.
    const QPointer<QObject> partial = isLoading() ? m_root : nullptr;
    clear();
    delete partial.data();
}

void WindowIncubation::setInitialState(QObject* object) {
    m_root = object;
    QQmlIncubator::setInitialState(object);
}

void WindowIncubation::statusChanged(Status status) {
    // Null comes from clear() alone (this object going, maybe as the program ends): nothing is handed over then.
    if (status == QQmlIncubator::Loading || status == QQmlIncubator::Null) {
        return;
    }
    if (status == QQmlIncubator::Ready) {
        m_made = object();
    } else {
        for (const QQmlError& error : errors()) {
            qWarning("%s", qPrintable(error.toString()));
        }
    }
    // Not from inside the incubator's own call: the receiver may destroy this object.
    const std::weak_ptr<int> alive = m_alive;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
        if (!alive.expired()) {
            HandOver();
        }
    });
}

void WindowIncubation::HandOver() {
    QObject* made = std::exchange(m_made, nullptr).data();
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (made != nullptr && window == nullptr) {
        qWarning("The component made no window.");
        delete made;
    }
    if (Made done = std::exchange(m_done, {})) {
        done(window);
    }
}

} // namespace halvorn::app
