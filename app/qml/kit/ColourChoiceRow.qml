import QtQuick
import Veldrin

// One named colour as the colour boxes list it: a small swatch of the colour (night-mapped by the model) beside its
// name. `choice` is a {Name, Hex, Swatch} record.
Row {
    id: row
    required property var choice
    readonly property string text: choice ? choice.Name : ""
    spacing: 6

    Rectangle {
        width: 12
        height: 12
        radius: 3
        color: row.choice ? row.choice.Swatch : "transparent"
        border.width: 1
        border.color: Theme.C_222A36
        anchors.verticalCenter: parent.verticalCenter
    }
    VText {
        text: row.text
        size: 12
        anchors.verticalCenter: parent.verticalCenter
    }
}
