import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The workspace: the workspace rail (or its strip), the list pane with its splitter (the frame view only), and
// the content area with the view chosen; the frame view's header with the verdict buttons, the viewer and the
// caption strip is placed in the content area.
Item {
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

    // The widths the panes are shown at: as their splitters left them while they fit beside the content area's
    // minimum; in a narrower window the list gives way to its first four columns, then the rail, then the
    // inspector, then the list to its narrowest (PaneFit); narrower still, the inspector's dock folds to its strip.
    // What the panes ask for stays, so a window made wider again shows them as before.
    readonly property bool listShown: viewModel.Layout.ShowFramesPane
    readonly property QtObject inspectorModel: viewModel.Inspector
    // The rail's width as its splitter left it, its strip's, or none.
    readonly property real railWanted: viewModel.Rail.ShowRail ? viewModel.Layout.RailWidth
        : viewModel.Rail.ShowRailStrip ? 30 : 0
    Binding {
        target: workspace.inspectorModel
        property: "DockHasRoom"
        value: workspace.viewModel.Layout.DockFits(workspace.width - (workspace.listShown ? 12 : 6),
                                                   workspace.railWanted,
                                                   workspace.listShown ? workspace.viewModel.Frames.ListPaneWidth : 0)
    }
    readonly property var shownWidths: viewModel.Layout.FitPanes(
        width - (listShown ? 6 : 0) - (inspectorModel.ShowInspectorDock ? 6 : 0),
        workspace.railWanted,
        listShown ? viewModel.Frames.ListPaneWidth : 0,
        inspectorModel.ShowInspectorDock ? inspectorModel.InspectorWidth : inspectorModel.ShowInspectorStrip ? 30 : 0)

    // The panes side by side at the widths shown, placed here rather than by a layout: a layout told a pane's new
    // width while the window is resized can keep the old one until its next change.
    readonly property real railRight: railColumn.visible ? shownWidths.Rail : 0
    readonly property real listRight: railRight + (listShown ? shownWidths.List + 6 : 0)
    readonly property real inspectorLeft: width - (inspectorPane.visible ? inspectorPane.implicitWidth : 0)

    WorkspaceRail {
        id: railColumn
        width: workspace.shownWidths.Rail
        height: parent.height
        viewModel: workspace.viewModel
        controller: workspace.controller
        onRailMenu: (node, at) => workspace.railMenu(node, at)
        onMenu: (model, at) => workspace.menu(model, at)
    }

    // The list pane, as wide as the view model says; the splitter beside it changes that.
    Rectangle {
        objectName: "ListPane"
        visible: workspace.viewModel.Layout.ShowFramesPane
        x: workspace.railRight
        width: workspace.shownWidths.List
        height: parent.height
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
        x: workspace.listRight - 6
        width: 6
        height: parent.height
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
        x: workspace.listRight
        width: workspace.inspectorLeft - workspace.listRight
        height: parent.height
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
    WorkspaceDetails {
        id: inspectorPane
        // As wide as its dock or strip; in the views without it, it takes no room at all.
        x: workspace.inspectorLeft
        width: implicitWidth
        height: parent.height
        dockWidth: workspace.shownWidths.Inspector
        visible: workspace.viewModel.Inspector.ShowInspectorDock || workspace.viewModel.Inspector.ShowInspectorStrip
        viewModel: workspace.viewModel
        controller: workspace.controller
    }
}
