import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One colour picture of a frame's menu ("HOO (Ha + OIII)…"): the entry makes it from the good frames, its side
// buttons from every frame or with red, green and blue matched in depth. Every choice starts the run and closes
// the menu at once.
MenuItem {
    id: entry
    objectName: "RailMenuItem"
    property var choice: ({})
    property var colour: null
    signal chosen()

    text: choice.Text || ""
    enabled: !!choice.Enabled
    ToolTip.visible: hovered && (choice.Hint || "") !== ""
    ToolTip.text: choice.Hint || ""
    implicitWidth: Math.max(230, row.implicitWidth + leftPadding + rightPadding)
    onTriggered: entry.make(false, false)

    function make(allFrames, matchSnr) {
        entry.chosen()
        entry.colour.MakeColour(entry.choice.Index, allFrames, matchSnr)
    }

    contentItem: RowLayout {
        id: row
        spacing: 8
        Text {
            Layout.fillWidth: true
            text: entry.text
            font: entry.font
            color: entry.enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
            verticalAlignment: Text.AlignVCenter
        }
        Repeater {
            model: entry.choice.SideButtons || []
            VButton {
                required property var modelData
                objectName: "RailMenuSideButton"
                kind: "link"
                focusPolicy: Qt.NoFocus
                enabled: entry.enabled
                text: modelData.Text
                ToolTip.visible: hovered
                ToolTip.text: modelData.Tooltip
                onClicked: entry.make(!!modelData.AllFrames, !!modelData.MatchSnr)
            }
        }
    }
}
