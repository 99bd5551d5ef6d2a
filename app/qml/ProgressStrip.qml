import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The progress strip under the top bar while a scan or a re-grading runs: headline, detail, percentage and bar.
Rectangle {
    id: strip
    objectName: "ProgressStrip"
    required property QtObject viewModel
    visible: viewModel.Scan.IsBusy
    color: Theme.C_0E131B
    implicitHeight: visible ? column.implicitHeight + 18 : 0
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.C_1B212B
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 8
        anchors.bottomMargin: 10
        spacing: 7

        RowLayout {
            spacing: 14
            Text {
                text: strip.viewModel.Scan.ScanHeadline
                color: Theme.TextPrimaryBrush
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
            Muted {
                Layout.fillWidth: true
                text: strip.viewModel.Scan.ScanDetail
                elide: Text.ElideRight
            }
            Text {
                visible: strip.viewModel.Scan.ShowPercent
                text: Math.round(strip.viewModel.Scan.Progress) + "%"
                color: Theme.TextPrimaryBrush
                font.pixelSize: 14
                font.weight: Font.DemiBold
            }
        }
        ProgressBar {
            Layout.fillWidth: true
            visible: strip.viewModel.Scan.IsRejudging && !strip.viewModel.Scan.IsRunning
            indeterminate: true
            implicitHeight: 8
            background: Rectangle { radius: 4; color: Theme.C_1B2230 }
            contentItem: Rectangle { radius: 4; color: Theme.AccentBrush; opacity: 0.6 }
        }
        ProgressBar {
            id: scanBar
            Layout.fillWidth: true
            visible: strip.viewModel.Scan.IsRunning
            from: 0
            to: 100
            value: strip.viewModel.Scan.Progress
            indeterminate: strip.viewModel.Scan.IsListing
            implicitHeight: 8
            background: Rectangle { radius: 4; color: Theme.C_1B2230 }
            contentItem: Item {
                Rectangle {
                    width: scanBar.indeterminate ? parent.width : scanBar.visualPosition * parent.width
                    height: parent.height
                    radius: 4
                    opacity: scanBar.indeterminate ? 0.5 : 1
                    color: strip.viewModel.Scan.IsCancelling ? Theme.WarnBrush : Theme.AccentBrush
                }
            }
        }
    }
}
