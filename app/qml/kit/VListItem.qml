import QtQuick
import QtQuick.Controls
import Veldrin

// An item of a list box ("list item"): rounded 6, its content 8 in from the sides and 4 from the top and bottom, 1
// apart from the items above and below. A selected item (the list's current one unless told otherwise) takes the
// selection's colour, a hovered one the hover colour of menu lines.
ItemDelegate {
    id: entry
    property bool selected: ListView.isCurrentItem
    // The space between neighbours, inside the item's height but outside what it draws.
    readonly property real gap: 1

    width: ListView.view ? ListView.view.width : implicitWidth
    hoverEnabled: true
    highlighted: selected
    topInset: gap
    bottomInset: gap
    leftInset: 0
    rightInset: 0
    leftPadding: 8
    rightPadding: 8
    topPadding: gap + 4
    bottomPadding: gap + 4

    contentItem: Text {
        text: entry.text
        font: entry.font
        color: entry.enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        color: entry.selected ? Theme.C_2A2140 : entry.hovered && entry.enabled ? Theme.C_1B212B : "transparent"
        Behavior on color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
    }
}
