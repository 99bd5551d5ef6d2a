#pragma once

#include "viewmodels/common/SettingsSaver.h"

#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace halvorn::app {

// The window's layout: the interface scale (the user's pick is stored; the scale the window proposes for its screen
// is taken only while the user has picked none, and not stored), starting as the settings say; the rail's width
// (244 at every start, changed only by its splitter) and whether the frame list's pane has a place (the frame view
// only).
class LayoutPanel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(double UiScale READ UiScale WRITE SetUiScale NOTIFY UiScaleChanged)
    Q_PROPERTY(QVariantList UiScaleOptions READ UiScaleOptions CONSTANT)
    // The smallest size the window's content is laid out at, before the interface scale.
    Q_PROPERTY(double MinimumWidth READ MinimumWidth CONSTANT)
    Q_PROPERTY(double MinimumHeight READ MinimumHeight CONSTANT)
    // Why the last scale picked was refused, or empty.
    Q_PROPERTY(QString UiScaleRefusal READ UiScaleRefusal NOTIFY UiScaleRefusalChanged)
    Q_PROPERTY(double RailWidth READ RailWidth WRITE SetRailWidth NOTIFY RailWidthChanged)
    Q_PROPERTY(bool ShowFramesPane READ ShowFramesPane NOTIFY ShowFramesPaneChanged)

public:
    explicit LayoutPanel(SettingsSaver& settings, QObject* parent = nullptr);

    double UiScale() const { return m_uiScale; }
    // The user's pick. A scale at which the content's minimum would not fit the room of the window's screen is
    // refused with a message and the scale stays; 100 % is always taken.
    void SetUiScale(double scale);
    static constexpr double MinimumWidth() { return 900; }
    static constexpr double MinimumHeight() { return 560; }
    const QString& UiScaleRefusal() const { return m_refusal; }
    // The room of the window's screen (its work area, device-independent pixels), told by the window. A scale
    // already set that does not fit it gives way, for this screen only, to the largest that does.
    void SetRoom(QSizeF room);
    static QVariantList UiScaleOptions();
    // The scale the window proposes for its screen; taken only while the user has not picked one, and not stored.
    void ApplyAutoUiScale(double scale);
    double RailWidth() const { return m_railWidth; }
    // Kept within the rail's limits, 180 … 560.
    void SetRailWidth(double width);
    bool ShowFramesPane() const { return m_showFramesPane; }
    // The widths the rail, the list pane and the inspector are shown at in a workspace whose width less its
    // splitters is the room, from the widths they ask for (PaneFit): "Rail", "List", "Inspector".
    Q_INVOKABLE static QVariantMap FitPanes(double room, double rail, double list, double inspector);
    // Whether the inspector's dock has room beside the rail and the list (PaneFit::DockFits).
    Q_INVOKABLE static bool DockFits(double room, double rail, double list);
    // Told by the owner whenever the view changes.
    void SetShowFramesPane(bool shown);

signals:
    void UiScaleChanged();
    void UiScaleRefusalChanged();
    void RailWidthChanged();
    void ShowFramesPaneChanged();

private:
    // Whether the content's minimum at that scale fits the room (always at 100 % or while the room is unknown).
    bool Fits(double scale) const;
    QString Refusal(double scale, double kept) const;
    void SetRefusal(const QString& refusal);

    SettingsSaver& m_settings;
    double m_uiScale = 1;
    bool m_autoScale = false;
    QSizeF m_room; // empty until the window tells it
    QString m_refusal;
    double m_railWidth = 244;
    bool m_showFramesPane = true;
};

} // namespace halvorn::app
