import QtQuick
import Veldrin

// The product name over the logo: large, bold, centred, lifted by a soft shadow 2 below it (painted: a blurred copy
// of the text in black).
Item {
    id: title
    property string text: "Veldrin"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Repeater {
        model: [[-1, 1], [1, 1], [0, 2], [0, 3], [-2, 2], [2, 2]]
        Text {
            required property var modelData
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.horizontalCenterOffset: modelData[0]
            y: modelData[1]
            text: title.text
            font: label.font
            color: Theme.C_000000
            opacity: 0.9 / 4
        }
    }
    Text {
        id: label
        anchors.horizontalCenter: parent.horizontalCenter
        text: title.text
        color: Theme.TextPrimaryBrush
        font.pixelSize: 30
        font.weight: Font.Bold
    }
}
