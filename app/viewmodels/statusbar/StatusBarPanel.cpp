/*
 * Funnels what panels say through SetStatus, which notes the text for the crash report and then
 * hands it to ShowCount, the one place that writes m_status once the panel is built.
 */
#include "viewmodels/statusbar/StatusBarPanel.h"

#include "services/CrashReports.h"
#include "services/NightVision.h"
#include "viewmodels/common/PropertyRule.h"

#include <QColor>

namespace halvorn::app {

StatusBarPanel::StatusBarPanel(const NightVision& night, QObject* parent) : QObject(parent), m_night(night) {}

QBrush StatusBarPanel::StatusBrush() const {
    static const QColor ErrorColour(0xF8, 0x51, 0x49);
    static const QColor OrdinaryColour(0xA9, 0xB4, 0xC0);
    return QBrush(m_night.Map(m_isError ? ErrorColour : OrdinaryColour));
}

void StatusBarPanel::SetStatus(const QString& text, bool isError) {
    CrashReports::Note(text.toStdString());
    ShowCount(text);
    if (Assign(m_isError, isError)) {
        emit IsErrorChanged();
    }
}

void StatusBarPanel::ShowCount(const QString& text) {
    if (Assign(m_status, text)) {
        emit StatusChanged();
    }
}

void StatusBarPanel::Withdraw(const QString& text) {
    // An empty text is turned away: on an already empty line it would match and clear the error
    // flag.
    if (!text.isEmpty() && m_status == text) {
        SetStatus({}, false);
    }
}

// The returned callback holds a bare this, so it must not be called once the panel is gone.
StatusReport StatusBarPanel::Report() {
    return [this](const QString& text, bool isError) { SetStatus(text, isError); };
}

} // namespace halvorn::app
