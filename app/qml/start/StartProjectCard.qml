import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A project on the start page: a 176-wide tile, its thumbnail with the badge in the corner over its name and when
// it was saved; the tip tells the rest. A click opens the project in the editor.
Button {
    id: card
    required property var modelData
    objectName: "StartProjectCard"
    padding: 0
    hoverEnabled: true
    text: modelData.Name ?? ""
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
            Image {
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                source: card.modelData.Thumbnail ?? ""
                sourceSize.width: 480
                asynchronous: true
                visible: source != ""
                smooth: true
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
            VText {
                Layout.fillWidth: true
                text: card.modelData.Name ?? ""
                size: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Muted {
                Layout.fillWidth: true
                text: card.modelData.SavedText ?? ""
                size: 10.5
                elide: Text.ElideRight
            }
        }
    }
}
