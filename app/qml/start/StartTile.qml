import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A start tile ("start"): a title over a subtitle on a framed button, its tip under the pointer.
Item {
    id: tile
    property string name
    property string title
    property string subtitle
    property string tip
    signal activated()

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    VButton {
        id: button
        objectName: tile.name
        anchors.fill: parent
        onClicked: tile.activated()
        leftPadding: 14
        rightPadding: 14
        topPadding: 10
        bottomPadding: 10
        contentItem: ColumnLayout {
            spacing: 2
            VText {
                Layout.fillWidth: true
                text: tile.title
                size: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                color: button.foreground
            }
            Muted {
                Layout.fillWidth: true
                text: tile.subtitle
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            radius: 8
            color: Theme.C_141A23
            border.color: Theme.C_222A36
            border.width: 1
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: tile.tip
}
