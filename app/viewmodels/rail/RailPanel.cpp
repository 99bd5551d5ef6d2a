#include "viewmodels/rail/RailPanel.h"

#include "viewmodels/PropertyRule.h"

#include <chrono>

namespace halvorn::app {
namespace {

constexpr std::chrono::milliseconds RailSearchPause{180};

} // namespace

RailPanel::RailPanel(SettingsSaver& settings, TimerFactory& timers, QObject* parent)
    : QObject(parent), m_settings(settings), m_timers(timers), m_commands(*this) {}

void RailPanel::SetHasPlace(bool hasPlace) {
    // Told on every change of what decides it; the shown rail is announced either way, as the window expects.
    m_hasPlace = hasPlace;
    emit RailShownChanged();
}

bool RailPanel::IsRailFolded() const {
    return m_settings.Settings().RailFolded;
}

void RailPanel::SetIsRailFolded(bool folded) {
    if (!Assign(m_settings.Settings().RailFolded, folded)) {
        return;
    }
    m_settings.Request();
    emit RailShownChanged();
}

Command* RailPanel::ToggleRailCommand() {
    return m_commands.Get("ToggleRail", [this](const QVariant&) { ToggleRail(); });
}

void RailPanel::SetRailSearch(const QString& text) {
    if (!Assign(m_search, text)) {
        return;
    }
    emit RailSearchChanged();
    const int serial = ++m_searchSerial;
    if (!m_searchTimer) {
        m_searchTimer = m_timers.Make();
    }
    m_searchTimer->Start(RailSearchPause, false, [this, serial] {
        if (serial == m_searchSerial) {
            emit RailSearchSettled();
        }
    });
}

Command* RailPanel::ClearRailSearchCommand() {
    return m_commands.Get("ClearRailSearch", [this](const QVariant&) { ClearRailSearch(); });
}

} // namespace halvorn::app
