#include "window/SliderReset.h"

#include "viewmodels/common/IDefaultValues.h"

#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>

#include <algorithm>

namespace halvorn::app {

SliderReset::SliderReset(QObject* slider) : QObject(slider), m_slider(slider) {}

SliderReset* SliderReset::qmlAttachedProperties(QObject* slider) {
    return new SliderReset(slider);
}

void SliderReset::SetProperty(const QString& name) {
    if (name == m_property) {
        return;
    }
    // The filter comes off first and goes on again only for a name: it sees the slider's events before the slider
    // and its handle do, even those they take.
    m_slider->removeEventFilter(this);
    m_property = name;
    if (!m_property.isEmpty()) {
        m_slider->installEventFilter(this);
        OfferTip();
    }
    emit PropertyChanged();
}

void SliderReset::SetValues(QObject* values) {
    if (values != m_values) {
        m_values = values;
        emit ValuesChanged();
    }
}

std::optional<double> SliderReset::ValueFor(std::optional<double> fallback, double from, double to) {
    if (!fallback) {
        return std::nullopt;
    }
    return std::clamp(*fallback, std::min(from, to), std::max(from, to));
}

bool SliderReset::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_slider && m_ownTip &&
        (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        QQmlProperty(m_slider, QStringLiteral("ToolTip.visible"), qmlContext(m_slider))
            .write(event->type() == QEvent::HoverEnter);
    }
    if (watched != m_slider) {
        return QObject::eventFilter(watched, event);
    }
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    if (event->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton) {
        m_resetOnRelease = true;
        event->accept();
        return true;
    }
    // The second press of the double click has moved the slider, and its release moves it again: the default
    // is set once the slider has handled that release.
    if (event->type() == QEvent::MouseButtonRelease && m_resetOnRelease) {
        m_resetOnRelease = false;
        QMetaObject::invokeMethod(this, &SliderReset::Reset, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SliderReset::Reset() {
    const auto* defaults = dynamic_cast<const IDefaultValues*>(m_values.data());
    if (m_property.isEmpty() || defaults == nullptr) {
        return;
    }
    const auto value = ValueFor(defaults->DefaultOf(m_property), m_slider->property("from").toDouble(),
                                m_slider->property("to").toDouble());
    if (!value) {
        return;
    }
    m_slider->setProperty("value", *value);
    m_values->setProperty(m_property.toUtf8().constData(), *value);
}

void SliderReset::OfferTip() {
    QQmlContext* context = qmlContext(m_slider);
    if (context == nullptr) {
        return;
    }
    QQmlProperty tip(m_slider, QStringLiteral("ToolTip.text"), context);
    if (tip.isValid() && tip.read().toString().isEmpty()) {
        m_ownTip = tip.write(QString::fromLatin1(Tip));
    }
}

} // namespace halvorn::app
