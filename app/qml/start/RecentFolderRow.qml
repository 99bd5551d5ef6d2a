import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One entry of the Recent flyout: a wide button with the folder's title, where it lies (whole folder names dropped
// from the middle) and what the scan found, and a ✕ that takes the entry off the list.
RowLayout {
    id: row
    required property var entry
    required property QtObject controller
    signal picked()
    signal forget()

    spacing: 0
    VButton {
        id: open
        objectName: "RecentFolderRow"
        // The title and the first folder, for scripts.
        readonly property string path: (row.entry.Folders ?? [""])[0] ?? ""
        Layout.fillWidth: true
        kind: "recent"
        focusPolicy: Qt.NoFocus
        text: row.entry.Title ?? ""
        ToolTip.visible: hovered
        ToolTip.text: row.entry.Tip ?? ""
        onClicked: row.picked()
        contentItem: ColumnLayout {
            spacing: 1
            VText {
                Layout.fillWidth: true
                text: row.entry.Title ?? ""
                size: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Muted {
                // The width comes from the row alone, never from the text it holds.
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                text: row.controller.ElidePath(row.entry.Location ?? "", font, width)
            }
            Muted {
                Layout.fillWidth: true
                text: row.entry.Detail ?? ""
                elide: Text.ElideRight
            }
        }
    }
    VButton {
        objectName: "RecentForgetButton"
        Layout.alignment: Qt.AlignVCenter
        kind: "tool"
        focusPolicy: Qt.NoFocus
        text: "✕"
        size: 11
        ToolTip.visible: hovered
        ToolTip.text: "Remove from this list (the folder is not touched)"
        onClicked: row.forget()
    }
}
