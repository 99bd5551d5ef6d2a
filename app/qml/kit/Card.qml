import QtQuick
import Veldrin

// A panel ("card"); `kind` gives its look:
//   ""          a panel                   "quiet"     a panel drawn faint (0.55)
//   "viewglow"  the accent ring round the shown view: unseen until `pulse` lights it (0.9), the change over 120 ms;
//               its glow is painted (rings fading outwards, no shader effect) and it takes no pointer input.
Rectangle {
    id: card
    property string kind: ""
    property bool pulse: false
    readonly property bool glows: kind === "viewglow"

    color: glows ? "transparent" : Theme.PanelBgBrush
    border.color: glows ? Theme.C_A48BE6 : Theme.PanelBorderBrush
    border.width: glows ? 2 : 1
    radius: glows ? 8 : 10
    opacity: kind === "quiet" ? 0.55 : glows ? (pulse ? 0.9 : 0) : 1
    Behavior on opacity {
        enabled: card.glows && Motion.enabled
        NumberAnimation { duration: Motion.colourChange }
    }

    Repeater {
        model: card.glows ? 5 : 0
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -2 * (index + 1)
            radius: card.radius + 2 * (index + 1)
            color: "transparent"
            border.width: 2
            border.color: Theme.C_667C5CBF
            opacity: 1 - index / 5
        }
    }
}
