import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One notice of the notices strip: its mark, its brief and the cross that hides it.
RowLayout {
    id: group
    property string mark: "ⓘ"
    property color markColour: Theme.C_7FB2D8
    property string brief
    property color briefColour: Theme.C_9FC2DC
    property string briefName
    property bool cut: true
    property string briefTip
    property string dismissName
    property string dismissTip
    signal dismissed()
    spacing: 6

    // The information mark is drawn: not every face has the circled letter.
    Rectangle {
        Layout.alignment: Qt.AlignVCenter
        visible: group.mark === "ⓘ"
        implicitWidth: 12
        implicitHeight: 12
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: group.markColour
        Text {
            anchors.centerIn: parent
            text: "i"
            color: group.markColour
            font.pixelSize: 9
            font.weight: Font.Bold
        }
    }
    Text {
        Layout.alignment: Qt.AlignVCenter
        visible: group.mark !== "ⓘ"
        text: group.mark
        color: group.markColour
        font.pixelSize: 13
    }
    Text {
        objectName: group.briefName
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: group.cut
        Layout.minimumWidth: group.cut ? 20 : implicitWidth
        text: group.brief
        color: group.briefColour
        font.pixelSize: 11
        elide: group.cut ? Text.ElideRight : Text.ElideNone
        ToolTip.visible: briefHover.hovered && group.briefTip !== ""
        ToolTip.delay: 600
        ToolTip.text: group.briefTip
        HoverHandler { id: briefHover }
    }
    VButton {
        objectName: group.dismissName
        Layout.alignment: Qt.AlignVCenter
        Layout.preferredHeight: 20
        kind: "tool"
        text: "✕"
        font.pixelSize: 10
        leftPadding: 4
        rightPadding: 4
        topPadding: 0
        bottomPadding: 0
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: group.dismissTip
        onClicked: group.dismissed()
    }
}
