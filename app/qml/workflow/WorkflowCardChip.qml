import QtQuick
import QtQuick.Controls
import Veldrin

// One member of a card that stands for several filter variants of a step: a dot in its state colour and its
// filter word; pressed, it chooses that member. The member shown on the card is highlighted, a switched-off one
// faded.
Rectangle {
    id: chip
    required property var member
    signal picked(string id)
    objectName: "WorkflowCardChip"
    radius: 4
    color: member.Shown ? Theme.C_2A3A52 : Theme.C_1C2431
    opacity: member.Optional && !member.Enabled ? 0.5 : 1
    width: row.implicitWidth + 10
    height: row.implicitHeight + 2

    Row {
        id: row
        x: 5
        y: 1
        spacing: 4
        Rectangle {
            width: 6
            height: 6
            radius: 3
            color: chip.member.StateColour
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            text: chip.member.Word
            size: 10
            color: Theme.C_C9D1D9
        }
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    ToolTip.visible: hover.hovered
    ToolTip.text: chip.member.Title + ": " + chip.member.StateText
    TapHandler {
        acceptedButtons: Qt.LeftButton
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onPressedChanged: if (pressed) chip.picked(chip.member.Id)
    }
}
