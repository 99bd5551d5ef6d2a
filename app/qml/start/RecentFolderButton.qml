import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A recent folder on the start page ("recent", 290 wide): its title, where it lies (whole folder names dropped
// from the middle when it is long) and what the scan found; a click scans it.
VButton {
    id: button
    required property var entry
    required property QtObject controller
    // The first folder of the entry, for scripts.
    readonly property string path: (entry.Folders ?? [""])[0] ?? ""

    objectName: "RecentFolderButton"
    kind: "recent"
    implicitWidth: 290
    text: entry.Title ?? ""
    ToolTip.visible: hovered
    ToolTip.text: entry.Tip ?? ""
    contentItem: ColumnLayout {
        spacing: 2
        VText {
            Layout.fillWidth: true
            text: button.entry.Title ?? ""
            size: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Muted {
            // The width comes from the button alone, never from the text it holds.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            text: button.controller.ElidePath(button.entry.Location ?? "", font, width)
        }
        Muted {
            Layout.fillWidth: true
            text: button.entry.Detail ?? ""
            elide: Text.ElideRight
        }
    }
}
