import QtQuick
import QtQuick.Controls
import Veldrin

// A scroll bar in the theme's colours, shown while its view moves or the pointer is on it.
ScrollBar {
    id: bar
    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: bar.pressed ? Theme.TextMutedBrush : Theme.C_39424F
        opacity: bar.policy === ScrollBar.AlwaysOn || (bar.active && bar.size < 1.0) ? 1.0 : 0.0
        Behavior on opacity { enabled: Motion.enabled; NumberAnimation { duration: 150 } }
    }
}
