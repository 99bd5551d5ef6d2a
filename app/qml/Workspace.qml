import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The workspace: the workspace rail (or its strip), the list pane with its splitter (the frame view only), and
// the content area with the view chosen; the frame view's header with the verdict buttons, the viewer and the
// caption strip is placed in the content area.
RowLayout {
    id: workspace
    objectName: "Workspace"
    required property QtObject viewModel
    required property QtObject controller
    // The content area right of the list pane, which the start page covers.
    readonly property Item contentColumn: contentCell
    // The frame viewer, where the floating panels take their default places from.
    readonly property Item viewport: viewer
    // A frame menu asked for by the list, the sheet or the table: the row, and the point in the window.
    signal frameMenu(int row, point at)
    // A rail line's menu asked for: its node and the point in the window.
    signal railMenu(QtObject node, point at)
    // A menu a content view built (a card's), and the point in the window.
    signal menu(var model, point at)
    spacing: 0

    // The widths the panes are shown at: as their splitters left them while they fit beside the content area's
    // minimum; in a narrower window the list gives way first, then the rail, then the inspector (PaneFit). What
    // the panes ask for stays, so a window made wider again shows them as before.
    readonly property bool listShown: viewModel.Layout.ShowFramesPane
    readonly property QtObject inspectorModel: viewModel.Inspector
    readonly property var shownWidths: viewModel.Layout.FitPanes(
        width - (listShown ? 6 : 0) - (inspectorModel.ShowInspectorDock ? 6 : 0),
        railColumn.implicitWidth,
        listShown ? viewModel.Frames.ListPaneWidth : 0,
        inspectorModel.ShowInspectorDock ? inspectorModel.InspectorWidth : inspectorModel.ShowInspectorStrip ? 30 : 0)

    WorkspaceRail {
        id: railColumn
        Layout.fillHeight: true
        Layout.preferredWidth: workspace.shownWidths.Rail
        viewModel: workspace.viewModel
        controller: workspace.controller
        onRailMenu: (node, at) => workspace.railMenu(node, at)
        onMenu: (model, at) => workspace.menu(model, at)
    }

    // The list pane, as wide as the view model says; the splitter beside it changes that.
    Rectangle {
        objectName: "ListPane"
        visible: workspace.viewModel.Layout.ShowFramesPane
        Layout.fillHeight: true
        Layout.preferredWidth: workspace.shownWidths.List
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
            onFrameMenu: (row, at) => workspace.frameMenu(row, at)
        }
    }

    // The list splitter: the list pane follows the pointer step by step within 220 … 900. The pointer stays
    // captured while the button is down; a capture taken away ends the drag like a release.
    Rectangle {
        objectName: "ListSplitter"
        visible: workspace.viewModel.Layout.ShowFramesPane
        Layout.fillHeight: true
        Layout.preferredWidth: 6
        color: Theme.C_1B212B
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SplitHCursor
            preventStealing: true
            onPressed: mouse => workspace.controller.PressListSplitter(mapToItem(null, mouse.x, 0).x,
                                                                           workspace.shownWidths.List)
            onPositionChanged: mouse => workspace.controller.MoveSplitter(mapToItem(null, mouse.x, 0).x)
            onReleased: workspace.controller.EndSplitterDrag()
            onCanceled: workspace.controller.EndSplitterDrag()
        }
    }

    ContentArea {
        id: contentCell
        Layout.fillWidth: true
        Layout.fillHeight: true
        viewModel: workspace.viewModel
        controller: workspace.controller
        onFrameMenu: (row, at) => workspace.frameMenu(row, at)
        onMenu: (model, at) => workspace.menu(model, at)
    }

    // The single-frame view: header, viewer, caption; one of the content area's views.
    ColumnLayout {
        objectName: "SingleView"
        parent: contentCell
        visible: workspace.viewModel.Frames.IsSingleView
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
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

    // The inspector: its splitter, then its dock or its folded strip.
    WorkspaceInspector {
        // A layout in a layout fills the width unless told not to: the pane is as wide as its dock or strip, and
        // in the views without it takes no room at all.
        Layout.fillWidth: false
        Layout.fillHeight: true
        dockWidth: workspace.shownWidths.Inspector
        visible: workspace.viewModel.Inspector.ShowInspectorDock || workspace.viewModel.Inspector.ShowInspectorStrip
        viewModel: workspace.viewModel
        controller: workspace.controller
    }
}
