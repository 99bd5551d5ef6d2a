import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A panel floating over the workspace: a title strip to drag it by (title, an optional note, a close button), its
// content below. Its place is its mover's: the default place until dragged, then the user's, clamped to the room
// on every size change, its height limited to the room below it. Presses and wheel turns on it never reach the
// picture beneath.
Rectangle {
    id: panel
    // Where the panel goes before the user moves it, in its parent's coordinates; NaN when unknown.
    property real defaultX: NaN
    property real defaultY: NaN
    // The default place's y is where the panel's bottom edge goes, not its top.
    property bool defaultFromBottom: false
    // The bottom edge of the workspace, in the parent's coordinates.
    property real workspaceBottom: parent ? parent.height : 0
    property string title
    property string note: ""
    property QtObject closeCommand: null
    // Whether the strip ends in the pattern's close button; a panel without it puts its own buttons in stripContent.
    property bool closable: true
    property string dragTip: "Drag to move the panel"
    property alias stripContent: extras.data
    // The object names of the note beside the title and of the close button, for the probe.
    property string noteName: ""
    property string closeName: ""
    default property alias content: body.data
    readonly property alias mover: mover

    x: mover.x
    y: mover.y
    height: Math.min(layout.implicitHeight + 16, mover.maxHeight > 0 ? mover.maxHeight : Infinity)
    color: Theme.C_F20E131B
    border.color: Theme.C_2A3340
    border.width: 1
    radius: 8
    clip: true

    PanelMover {
        id: mover
        hostWidth: panel.parent ? panel.parent.width : 0
        panelWidth: panel.width
        panelHeight: layout.implicitHeight + 16
        workspaceBottom: panel.workspaceBottom
        defaultX: panel.defaultX
        defaultY: panel.defaultY
        fromBottom: panel.defaultFromBottom
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 6

        Item {
            Layout.fillWidth: true
            implicitHeight: strip.implicitHeight
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeAllCursor
                preventStealing: true
                hoverEnabled: true
                onPressed: mouse => {
                    const point = mapToItem(panel.parent, mouse.x, mouse.y)
                    mover.dragStart(point.x, point.y)
                }
                onPositionChanged: mouse => {
                    if (pressed) {
                        const point = mapToItem(panel.parent, mouse.x, mouse.y)
                        mover.dragMove(point.x, point.y)
                    }
                }
                onReleased: mover.dragEnd()
                onCanceled: mover.dragLost()
                ToolTip.visible: containsMouse && !pressed
                ToolTip.delay: 600
                ToolTip.text: panel.dragTip
            }
            RowLayout {
                id: strip
                anchors.fill: parent
                spacing: 10
                SectionLabel {
                    Layout.leftMargin: 4
                    Layout.alignment: Qt.AlignVCenter
                    text: panel.title
                }
                Muted {
                    objectName: panel.noteName
                    visible: panel.note !== ""
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    text: panel.note
                    elide: Text.ElideRight
                }
                Item {
                    visible: !panel.closable && panel.note === ""
                    Layout.fillWidth: true
                }
                RowLayout {
                    id: extras
                    spacing: 4
                }
                VButton {
                    objectName: panel.closeName
                    visible: panel.closable
                    kind: "tool"
                    focusPolicy: Qt.NoFocus
                    text: "✕"
                    onClicked: if (panel.closeCommand) panel.closeCommand.Run()
                    ToolTip.visible: hovered
                    ToolTip.text: "Close"
                }
            }
        }

        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 6
        }
    }
}
