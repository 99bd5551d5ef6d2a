import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The top bar's Recent flyout: the folders scanned last, each reopened by a click (which closes the flyout first)
// or forgotten by its ✕ (the flyout stays open).
Flyout {
    id: flyout
    required property QtObject start
    required property QtObject controller
    signal picked(int index)

    focus: true
    contentItem: ColumnLayout {
        objectName: "RecentFlyout"
        spacing: 4
        SectionLabel {
            Layout.preferredWidth: 410
            Layout.leftMargin: 10
            Layout.bottomMargin: 2
            text: "Recent"
        }
        Muted {
            objectName: "RecentEmptyText"
            Layout.leftMargin: 10
            visible: !flyout.start.HasRecentFolders
            text: "Folders you scan appear here."
        }
        Repeater {
            model: flyout.start.RecentFolders
            RecentFolderRow {
                required property var modelData
                required property int index
                Layout.preferredWidth: 420
                entry: modelData
                controller: flyout.controller
                onPicked: flyout.picked(index)
                onForget: flyout.start.ForgetRecent(index)
            }
        }
    }
}
