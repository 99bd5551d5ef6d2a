import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The status bar: the status line (in the error colour for an error), the frame, good and rejected counts, the
// account card's button and the stored scans with their flyout.
Rectangle {
    id: statusBar
    required property QtObject viewModel
    required property QtObject controller
    color: Theme.C_0E131B
    implicitHeight: row.implicitHeight + 14
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.C_1B212B
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 7
        anchors.bottomMargin: 7
        spacing: 0

        Text {
            id: statusText
            objectName: "StatusText"
            Layout.fillWidth: true
            text: statusBar.viewModel.StatusBar.Status
            color: statusBar.controller.Colour(statusBar.viewModel.StatusBar.StatusBrush)
            elide: Text.ElideRight
            ToolTip.visible: statusHover.hovered && truncated
            ToolTip.text: text
            HoverHandler { id: statusHover }
        }
        Row {
            objectName: "StatusCounts"
            // What the probe and the tests read: the three counts as the row shows them.
            readonly property string text: frames.text + " frames · " + good.text + " good · " + rejected.text + " rejected"
            Layout.leftMargin: 16
            spacing: 7
            Text {
                id: frames
                text: Number(statusBar.viewModel.Frames.FrameCount).toLocaleString(Qt.locale(), "f", 0)
                color: Theme.TextPrimaryBrush
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Muted { text: "frames"; anchors.verticalCenter: parent.verticalCenter }
            Muted { text: "·"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: good
                text: Number(statusBar.viewModel.Frames.GoodCount).toLocaleString(Qt.locale(), "f", 0)
                color: Theme.GoodBrush
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Muted { text: "good"; anchors.verticalCenter: parent.verticalCenter }
            Muted { text: "·"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                id: rejected
                text: Number(statusBar.viewModel.Frames.BadCount).toLocaleString(Qt.locale(), "f", 0)
                color: Theme.BadBrush
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Muted { text: "rejected"; anchors.verticalCenter: parent.verticalCenter }
        }
        // The buttons: the account card's and the stored scans' (only while the store is open).
        RowLayout {
            Layout.leftMargin: 14
            spacing: 0
            AccountButton {
                Layout.rightMargin: 8
                publish: statusBar.viewModel.Publish
            }
            StoredScansButton {
                Layout.rightMargin: 8
                store: statusBar.viewModel.Store
            }
        }
    }
}
