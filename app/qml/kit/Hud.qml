import QtQuick
import Veldrin

// A heads-up box floating over the viewer ("hud"): half see-through until the pointer is over it.
Rectangle {
    id: hud
    default property alias content: inner.data
    property bool opaque: false
    property int padding: 3
    color: Theme.C_E60E131B
    border.color: Theme.C_2A3340
    border.width: 1
    radius: 7
    opacity: opaque || hover.hovered ? 1.0 : 0.7
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding
    Behavior on opacity { enabled: Motion.enabled; NumberAnimation { duration: 150 } }

    HoverHandler { id: hover }
    Item {
        id: inner
        x: hud.padding
        y: hud.padding
        width: childrenRect.width
        height: childrenRect.height
    }
}
