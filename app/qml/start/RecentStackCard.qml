import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A recent stack on the start page: the project card's 176-wide tile with the stack's thumbnail ("Loading stack…"
// until it arrives) and badge over its filter mark, target and subtitle; the tip tells the rest. A click opens the
// stack on its own.
Button {
    id: card
    required property var modelData
    required property int index
    objectName: "RecentStackCard"
    padding: 0
    hoverEnabled: true
    text: modelData.Target ?? ""
    ToolTip.visible: hovered && (modelData.Tip ?? "") !== ""
    ToolTip.text: modelData.Tip ?? ""
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    background: Rectangle { color: "transparent"; radius: 8 }
    contentItem: Rectangle {
        implicitWidth: 176
        implicitHeight: picture.height + caption.implicitHeight + 14
        radius: 8
        color: Theme.C_11151D
        border.color: Theme.C_222A36
        border.width: 1
        clip: true
        Rectangle {
            id: picture
            x: 1
            y: 1
            width: parent.width - 2
            height: 104
            color: Theme.C_07090D
            clip: true
            PictureItem {
                objectName: "RecentStackThumbnail"
                anchors.fill: parent
                visible: card.modelData.HasThumbnail ?? false
                fit: true
                fill: true
                smooth: true
                image: card.modelData.Thumbnail
            }
            Muted {
                objectName: "RecentStackLoadingText"
                anchors.centerIn: parent
                visible: !(card.modelData.HasThumbnail ?? false)
                size: 11
                text: "Loading stack…"
            }
            Rectangle {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                visible: (card.modelData.Badge ?? "") !== ""
                implicitWidth: badge.implicitWidth + 12
                implicitHeight: badge.implicitHeight + 2
                radius: 5
                color: Theme.C_E60E131B
                border.color: Theme.C_2A3340
                border.width: 1
                VText {
                    id: badge
                    anchors.centerIn: parent
                    text: card.modelData.Badge ?? ""
                    size: 9.5
                    font.weight: Font.DemiBold
                    color: Theme.C_C9D3DD
                }
            }
        }
        ColumnLayout {
            id: caption
            anchors.top: picture.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 9
            anchors.rightMargin: 9
            anchors.topMargin: 6
            spacing: 1
            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                Rectangle {
                    objectName: "RecentStackFilterMark"
                    visible: card.modelData.HasFilter ?? false
                    implicitWidth: 4
                    implicitHeight: 12
                    radius: 2
                    color: card.modelData.FilterColor ?? "transparent"
                    Layout.alignment: Qt.AlignVCenter
                }
                VText {
                    Layout.maximumWidth: 150
                    text: card.modelData.Target ?? ""
                    size: 12
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
            }
            Muted {
                Layout.fillWidth: true
                text: card.modelData.Subtitle ?? ""
                size: 10.5
                elide: Text.ElideRight
            }
        }
    }
}
