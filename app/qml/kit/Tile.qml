import QtQuick
import Veldrin

// A tile of a grid of pictures ("tile"): it rises by 2 under the pointer, and a selected one wears a 2 wide accent
// ring. The background and the rise change over 120 ms.
Rectangle {
    id: tile
    property bool selected: false
    readonly property bool hovered: hover.hovered
    color: selected ? Theme.C_1E2A3C : hovered ? Theme.C_151C27 : "transparent"
    radius: 8
    transform: Translate {
        y: tile.hovered ? -2 : 0
        Behavior on y { enabled: Motion.enabled; NumberAnimation { duration: Motion.colourChange } }
    }
    Behavior on color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }

    HoverHandler { id: hover }
    // The ring, painted outside the tile.
    Rectangle {
        objectName: "TileRing"
        visible: tile.selected
        anchors.fill: parent
        anchors.margins: -2
        radius: tile.radius + 2
        color: "transparent"
        border.color: Theme.C_7C5CBF
        border.width: 2
    }
}
