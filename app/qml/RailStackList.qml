import QtQuick
import QtQuick.Controls
import Veldrin

// The rail's stacks layout: a line per stored stack (a tick, the filter's colour bar, target and filter, then
// frames, night and set), a click showing the stack and the ticks gathering stacks of one target; under the list
// the button that makes a colour picture of the ticked stacks (or of stack files from anywhere).
Item {
    id: stackList
    required property QtObject stacks
    required property QtObject controller

    ListView {
        id: list
        objectName: "RailStackList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        height: parent.height - colourButton.height - 8
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: stackList.stacks.Cards
        ScrollBar.vertical: VScrollBar {}
        delegate: Item {
            id: line
            objectName: "RailStackItem"
            required property var modelData
            // What a reader of the window's items (the probe, the tests) finds: the target and the tick.
            readonly property string text: modelData.Target
            readonly property bool checked: tick.checked
            width: ListView.view.width
            height: Math.max(tick.implicitHeight, button.implicitHeight)

            VCheckBox {
                id: tick
                objectName: "RailStackTick"
                anchors.verticalCenter: parent.verticalCenter
                padding: 0
                focusPolicy: Qt.NoFocus
                // The tick is the list's: a click asks for the other state, so the binding stays and a tick cleared
                // elsewhere (a combination handed on) clears here too.
                checkable: false
                checked: stackList.stacks.TickedKeys.indexOf(line.modelData.Key) >= 0
                onClicked: stackList.stacks.SetTicked(line.modelData.Key, !checked)
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: "Tick the stacks of one target, one per filter, to make a color picture of them"
            }
            VButton {
                id: button
                objectName: "RailStackShowButton"
                x: tick.width + 2
                width: line.width - x
                kind: "menuitem"
                leftPadding: 4
                rightPadding: 4
                topPadding: 3
                bottomPadding: 3
                focusPolicy: Qt.NoFocus
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: line.modelData.Tip
                onClicked: stackList.stacks.Show(line.modelData.Key)
                contentItem: Row {
                    spacing: 7
                    Rectangle {
                        width: 4
                        height: 26
                        radius: 2
                        anchors.verticalCenter: parent.verticalCenter
                        color: line.modelData.FilterColour
                    }
                    Column {
                        width: button.availableWidth - 4 - 7
                        anchors.verticalCenter: parent.verticalCenter
                        Row {
                            width: parent.width
                            Text {
                                id: target
                                width: Math.min(implicitWidth, parent.width)
                                text: line.modelData.Target
                                color: Theme.TextPrimaryBrush
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width - target.width
                                visible: line.modelData.Filter !== ""
                                text: " " + line.modelData.Filter
                                color: Theme.C_AEB8C4
                                font.pixelSize: 12
                                elide: Text.ElideRight
                            }
                        }
                        Muted {
                            width: parent.width
                            text: line.modelData.Subtitle
                            size: 10.5
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }

    VButton {
        id: colourButton
        objectName: "RailColourPictureButton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        anchors.bottom: parent.bottom
        kind: stackList.stacks.HasTickedStacks ? "accent" : ""
        text: stackList.stacks.TickedStacksText
        focusPolicy: Qt.NoFocus
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: "Combine the ticked stacks (or stack files from anywhere on the disk) into a color picture"
        onClicked: stackList.controller.CreateColourFromTicked()
    }
}
