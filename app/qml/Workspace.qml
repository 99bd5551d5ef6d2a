import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The workspace of the frame view: the frame list at the left, the selected frame's header, viewer and caption.
RowLayout {
    id: workspace
    required property QtObject viewModel
    required property QtObject controller
    spacing: 0

    // The list pane.
    Rectangle {
        Layout.fillHeight: true
        Layout.preferredWidth: 380
        color: Theme.C_0E131B
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.C_1B212B
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.rightMargin: 1
            spacing: 0
            Row {
                Layout.leftMargin: 12
                Layout.topMargin: 10
                Layout.rightMargin: 12
                Layout.bottomMargin: 6
                spacing: 8
                SectionLabel { text: "FRAMES" }
                Muted {
                    visible: workspace.viewModel.HasListCommon
                    text: workspace.viewModel.ListCommon
                    elide: Text.ElideRight
                }
            }
            FrameList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: workspace.viewModel
                controller: workspace.controller
            }
        }
    }

    // The single-frame view: header, viewer, caption.
    ColumnLayout {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.margins: 12
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.bottomMargin: 8
            spacing: 1
            visible: workspace.viewModel.HasSelection
            Text {
                Layout.fillWidth: true
                text: workspace.viewModel.SelectedRow ? workspace.viewModel.SelectedRow.Name : ""
                color: Theme.TextPrimaryBrush
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Muted {
                Layout.fillWidth: true
                text: workspace.viewModel.SelectedRow ? workspace.viewModel.SelectedRow.FullPath : ""
                elide: Text.ElideRight
            }
        }

        Viewer {
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: workspace.viewModel
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.topMargin: 10
            spacing: 4
            Text {
                Layout.fillWidth: true
                visible: workspace.viewModel.HasSelectedReasons
                text: workspace.viewModel.SelectedReasonsBrief
                color: Theme.WarnBrush
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                visible: workspace.viewModel.SelectedRow !== null && workspace.viewModel.SelectedRow.HasWarnings
                text: workspace.viewModel.SelectedWarningsBrief
                color: Theme.C_7FB2D8
                wrapMode: Text.Wrap
            }
            Muted {
                Layout.fillWidth: true
                visible: text !== ""
                text: workspace.viewModel.PreviewCaption
                wrapMode: Text.Wrap
            }
        }
    }
}
