#pragma once

#include "viewmodels/CommandCache.h"
#include "viewmodels/SettingsSaver.h"
#include "viewmodels/ViewModelServices.h"

#include <QObject>
#include <QString>

#include <memory>

namespace halvorn::app {

// The rail's folding, kept in the settings, and its search box. Whether the rail has a place at all (sessions exist
// in a frame view outside viewer mode) is the owner's to say; a folded rail that has a place shows as a strip. The
// search settles 180 ms after the last change, so typing lays the rail out once.
class RailPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ShowRail READ ShowRail NOTIFY RailShownChanged)
    Q_PROPERTY(bool ShowRailStrip READ ShowRailStrip NOTIFY RailShownChanged)
    Q_PROPERTY(bool IsRailFolded READ IsRailFolded WRITE SetIsRailFolded NOTIFY RailShownChanged)
    Q_PROPERTY(QString RailSearch READ RailSearch WRITE SetRailSearch NOTIFY RailSearchChanged)
    Q_PROPERTY(bool HasRailSearch READ HasRailSearch NOTIFY RailSearchChanged)
    Q_PROPERTY(halvorn::app::Command* ToggleRailCommand READ ToggleRailCommand CONSTANT)
    Q_PROPERTY(halvorn::app::Command* ClearRailSearchCommand READ ClearRailSearchCommand CONSTANT)

public:
    RailPanel(SettingsSaver& settings, TimerFactory& timers, QObject* parent = nullptr);

    bool ShowRail() const { return m_hasPlace && !IsRailFolded(); }
    bool ShowRailStrip() const { return m_hasPlace && IsRailFolded(); }
    // Whether the window has room for the rail now.
    void SetHasPlace(bool hasPlace);
    bool IsRailFolded() const;
    void SetIsRailFolded(bool folded);
    Q_INVOKABLE void ToggleRail() { SetIsRailFolded(!IsRailFolded()); }
    Command* ToggleRailCommand();

    const QString& RailSearch() const { return m_search; }
    void SetRailSearch(const QString& text);
    bool HasRailSearch() const { return !m_search.trimmed().isEmpty(); }
    Q_INVOKABLE void ClearRailSearch() { SetRailSearch({}); }
    Command* ClearRailSearchCommand();

signals:
    void RailShownChanged();
    void RailSearchChanged();
    // The search has stayed as it is for the pause since its last change.
    void RailSearchSettled();

private:
    SettingsSaver& m_settings;
    TimerFactory& m_timers;
    CommandCache m_commands;
    bool m_hasPlace = false;
    QString m_search;
    int m_searchSerial = 0;
    std::unique_ptr<UiTimer> m_searchTimer;
};

} // namespace halvorn::app
