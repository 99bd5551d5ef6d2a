import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One step of the history: its number, text and time; the step on screen is highlighted, steps after it are
// faded, and steps whose pictures were let go cannot be clicked. A click goes back to the step.
Rectangle {
    id: row
    required property var modelData
    required property QtObject controller
    readonly property string text: modelData.Text
    objectName: "HistoryRow"
    enabled: modelData.Restorable
    radius: 4
    color: modelData.IsCurrent ? Theme.C_1E2A3C : "transparent"
    implicitHeight: button.implicitHeight

    VButton {
        id: button
        kind: "menuitem"
        anchors.left: parent.left
        anchors.right: parent.right
        leftPadding: 6
        rightPadding: 6
        topPadding: 5
        bottomPadding: 5
        opacity: row.modelData.RowOpacity
        ToolTip.visible: hovered
        ToolTip.text: row.modelData.Tip
        onClicked: row.controller.OnHistoryClick(row.modelData.Index)
        contentItem: GridLayout {
            columns: 2
            columnSpacing: 6
            rowSpacing: 0
            Muted {
                text: row.modelData.Number
                Layout.preferredWidth: 20
                Layout.alignment: Qt.AlignTop
            }
            VText {
                text: row.modelData.Text
                size: 12
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Item { Layout.preferredWidth: 20; implicitHeight: 1 }
            Muted {
                text: row.modelData.Time
                size: 10
            }
        }
    }
}
