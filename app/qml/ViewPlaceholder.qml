import QtQuick
import Veldrin

// What a view that is not built yet shows in its place: its caption and a line saying so.
Item {
    id: placeholder
    objectName: "ViewPlaceholder"
    property string caption

    Column {
        anchors.centerIn: parent
        spacing: 6
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: placeholder.caption
            color: Theme.TextPrimaryBrush
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Muted {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Not available yet."
        }
    }
}
