import QtQuick
import Veldrin

// The badge in the viewer's top right corner while a reference is pinned: "REF" while the reference is on screen,
// its name, and how its alignment went.
Rectangle {
    id: badge
    required property QtObject preview

    objectName: "ReferenceBadge"
    visible: preview.HasReference
    color: Theme.C_E60E131B
    border.color: Theme.C_2A3340
    border.width: 1
    radius: 8
    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 8

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            objectName: "RefChip"
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.preview.IsShowingReference
            color: Theme.C_2A2140
            border.color: Theme.C_7C5CBF
            border.width: 1
            radius: 6
            implicitWidth: chipText.implicitWidth + 12
            implicitHeight: chipText.implicitHeight + 2
            Text {
                id: chipText
                anchors.centerIn: parent
                text: "REF"
                font.pixelSize: 10
                font.weight: Font.Bold
                color: Theme.C_C0AEE8
            }
        }
        Text {
            objectName: "ReferenceLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: badge.preview.ReferenceLabel
            font.pixelSize: 11
            color: Theme.C_A9B4C0
        }
        Text {
            objectName: "BlinkAlignLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.preview.HasBlinkAlignText
            text: badge.preview.BlinkAlignText
            font.pixelSize: 11
            color: Theme.C_8B949E
        }
    }
}
