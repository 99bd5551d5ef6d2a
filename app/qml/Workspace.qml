import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The workspace of the frame view: the list pane at the left, its splitter, then the shown frame's header with
// the verdict buttons, the viewer and the caption strip.
RowLayout {
    id: workspace
    required property QtObject viewModel
    required property QtObject controller
    // The content column right of the list pane, which the start page covers.
    readonly property Item contentColumn: singleView
    // The frame viewer, where the floating panels take their default places from.
    readonly property Item viewport: viewer
    spacing: 0

    // The list pane, as wide as the view model says; the splitter beside it changes that.
    Rectangle {
        objectName: "ListPane"
        Layout.fillHeight: true
        Layout.preferredWidth: workspace.viewModel.Frames.ListPaneWidth
        color: Theme.C_0E131B
        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Theme.C_1B212B
        }
        FrameList {
            anchors.fill: parent
            anchors.rightMargin: 1
            viewModel: workspace.viewModel
            controller: workspace.controller
        }
    }

    // The list splitter: the list pane follows the pointer step by step within 220 … 900. The pointer stays
    // captured while the button is down; a capture taken away ends the drag like a release.
    Rectangle {
        objectName: "ListSplitter"
        Layout.fillHeight: true
        Layout.preferredWidth: 6
        color: Theme.C_1B212B
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SplitHCursor
            preventStealing: true
            onPressed: mouse => workspace.controller.PressListSplitter(mapToItem(null, mouse.x, 0).x)
            onPositionChanged: mouse => workspace.controller.MoveSplitter(mapToItem(null, mouse.x, 0).x)
            onReleased: workspace.controller.EndSplitterDrag()
            onCanceled: workspace.controller.EndSplitterDrag()
        }
    }

    // The single-frame view: header, viewer, caption. The list and the inspector give way before the viewer is too
    // narrow for its boxes.
    ColumnLayout {
        id: singleView
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumWidth: 320
        Layout.margins: 12
        visible: !workspace.viewModel.Frames.IsSummaryView
        spacing: 0

        FrameHeader {
            Layout.fillWidth: true
            Layout.bottomMargin: 8
            viewModel: workspace.viewModel
            controller: workspace.controller
        }

        Viewer {
            id: viewer
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewModel: workspace.viewModel
            controller: workspace.controller
        }

        // The caption strip: the shown frame's reasons and warnings, then the caption; hidden while frames play.
        ColumnLayout {
            id: captionStrip
            objectName: "CaptionStrip"
            // The height the strip had when a flyout of the viewer opened, kept until it closes; -1 while none is.
            property real heldHeight: -1
            Layout.fillWidth: true
            Layout.fillHeight: false
            Layout.preferredHeight: heldHeight >= 0 ? heldHeight : implicitHeight
            Layout.topMargin: 10
            visible: !workspace.viewModel.Preview.IsPlaying
            clip: true
            spacing: 4
            Connections {
                target: viewer
                function onFlyoutOpenChanged() {
                    captionStrip.heldHeight = viewer.flyoutOpen ? captionStrip.height : -1
                }
            }
            Text {
                objectName: "ReasonsLine"
                Layout.fillWidth: true
                visible: workspace.viewModel.Frames.HasSelectedReasons && !workspace.viewModel.ShownStack.StackShown
                text: workspace.viewModel.Frames.SelectedReasonsBrief
                color: Theme.WarnBrush
                wrapMode: Text.Wrap
                ToolTip.visible: reasonsHover.hovered
                ToolTip.text: workspace.viewModel.Frames.SelectedReasonsFull ?? ""
                HoverHandler { id: reasonsHover }
            }
            Text {
                objectName: "WarningsLine"
                Layout.fillWidth: true
                visible: workspace.viewModel.Frames.SelectedRow !== null && workspace.viewModel.Frames.SelectedRow.HasWarnings
                         && !workspace.viewModel.ShownStack.StackShown
                text: workspace.viewModel.Frames.SelectedWarningsBrief
                color: Theme.C_7FB2D8
                wrapMode: Text.Wrap
                ToolTip.visible: warningsHover.hovered
                ToolTip.text: workspace.viewModel.Frames.SelectedWarningsFull ?? ""
                HoverHandler { id: warningsHover }
            }
            Muted {
                objectName: "PreviewCaption"
                Layout.fillWidth: true
                visible: text !== ""
                text: workspace.viewModel.Preview.PreviewCaption
                wrapMode: Text.Wrap
            }
        }
    }

    SummaryView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: workspace.viewModel.Frames.IsSummaryView
        viewModel: workspace.viewModel
    }

    // The inspector: its splitter, then its dock or its folded strip.
    InspectorColumn {
        // A layout in a layout fills the width unless told not to: the column is as wide as its dock or strip, and
        // in the views without it takes no room at all.
        Layout.fillWidth: false
        Layout.fillHeight: true
        visible: workspace.viewModel.Inspector.ShowInspectorDock || workspace.viewModel.Inspector.ShowInspectorStrip
        viewModel: workspace.viewModel
        controller: workspace.controller
    }
}
