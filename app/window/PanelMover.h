#pragma once

#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace halvorn::app {

// Places a floating panel over the workspace (QML `PanelMover`): at its default place until the user drags it by
// its title strip, then where the user left it; on every change of the host's, the workspace's or the panel's size
// it is clamped again inside the host, at most hanging below the workspace's bottom until 120 of it (or all of a
// lower panel) stay above it, and, with `limitHeight`, its height is limited to the room below it (at least 160).
// The chosen place lives as long as the mover; it is not stored. All positions are in the host's coordinates.
class PanelMover : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double hostWidth MEMBER m_hostWidth WRITE setHostWidth NOTIFY inputsChanged)
    Q_PROPERTY(double panelWidth MEMBER m_panelWidth WRITE setPanelWidth NOTIFY inputsChanged)
    Q_PROPERTY(double panelHeight MEMBER m_panelHeight WRITE setPanelHeight NOTIFY inputsChanged)
    Q_PROPERTY(double workspaceBottom MEMBER m_workspaceBottom WRITE setWorkspaceBottom NOTIFY inputsChanged)
    // The default place; NaN when it cannot be worked out, which puts the panel at (8, 8).
    Q_PROPERTY(double defaultX MEMBER m_defaultX WRITE setDefaultX NOTIFY inputsChanged)
    Q_PROPERTY(double defaultY MEMBER m_defaultY WRITE setDefaultY NOTIFY inputsChanged)
    Q_PROPERTY(bool limitHeight MEMBER m_limitHeight NOTIFY inputsChanged)
    // The default place's y is where the panel's bottom edge goes (a panel docked at the foot of the viewer).
    Q_PROPERTY(bool fromBottom MEMBER m_fromBottom NOTIFY inputsChanged)
    Q_PROPERTY(double x READ x NOTIFY placed)
    Q_PROPERTY(double y READ y NOTIFY placed)
    Q_PROPERTY(double maxHeight READ maxHeight NOTIFY placed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY placed)
    // At its default place: the user has not moved it.
    Q_PROPERTY(bool docked READ docked NOTIFY placed)

public:
    static constexpr double KeptAbove = 120;
    static constexpr double HeightFloor = 160;
    static constexpr double Fallback = 8;

    struct Room {
        double HostWidth = 0;
        double WorkspaceBottom = 0;
        double PanelWidth = 0;
        double PanelHeight = 0;
    };
    struct Placement {
        QPointF Translation;
        double MaxHeight = 0; // the panel's height limit (only used with limitHeight)
    };
    // Where a panel asked to be at `wanted` goes in this room.
    static Placement Place(QPointF wanted, const Room& room);

    explicit PanelMover(QObject* parent = nullptr);

    double x() const { return m_placement.Translation.x(); }
    double y() const { return m_placement.Translation.y(); }
    double maxHeight() const { return m_limitHeight ? m_placement.MaxHeight : -1; }
    bool dragging() const { return m_dragging; }
    bool docked() const { return !m_chosen.has_value(); }
    std::optional<QPointF> Chosen() const { return m_chosen; }

    void setHostWidth(double value) { Set(m_hostWidth, value); }
    void setPanelWidth(double value) { Set(m_panelWidth, value); }
    void setPanelHeight(double value) { Set(m_panelHeight, value); }
    void setWorkspaceBottom(double value) { Set(m_workspaceBottom, value); }
    void setDefaultX(double value) { Set(m_defaultX, value); }
    void setDefaultY(double value) { Set(m_defaultY, value); }

    // The title strip pressed (left button), moved and released at a pointer position in the host; a lost pointer
    // capture ends the drag where the last move left the panel.
    Q_INVOKABLE void dragStart(double pointerX, double pointerY);
    Q_INVOKABLE void dragMove(double pointerX, double pointerY);
    Q_INVOKABLE void dragEnd();
    Q_INVOKABLE void dragLost();
    // Places the panel again with its inputs as they are.
    Q_INVOKABLE void place();

signals:
    void inputsChanged();
    void placed();

private:
    void Set(double& field, double value);

    double m_hostWidth = 0;
    double m_panelWidth = 0;
    double m_panelHeight = 0;
    double m_workspaceBottom = 0;
    double m_defaultX = Fallback;
    double m_defaultY = Fallback;
    bool m_limitHeight = true;
    bool m_fromBottom = false;
    bool m_dragging = false;
    std::optional<QPointF> m_chosen;
    QPointF m_grab;
    Placement m_placement;
};

} // namespace halvorn::app
