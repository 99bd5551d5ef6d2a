import QtQuick
import QtQuick.Controls
import Veldrin

// The rail's sessions as a tree over the rail model. A node's folding is its node's: the tree folds a node as the
// node says when the node is drawn (again after every rebuild of the rail) and when it changes, and a fold made
// here is written into the node. A click chooses the node (Ctrl adds, Shift extends, as in the frame list); a click
// on the arrow folds or unfolds it. Tab reaches the tree: the arrows walk and fold its lines (the window's key
// filter), and the menu key opens the chosen line's menu.
TreeView {
    id: tree
    required property QtObject rail
    required property QtObject controller
    // A right click on a line asks for its menu: the line's node and the point in the window.
    signal railMenu(QtObject node, point at)
    objectName: "RailTree"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    model: rail.RailItems
    ScrollBar.vertical: VScrollBar {}
    activeFocusOnTab: true

    Connections {
        target: tree.controller
        function onRailLineChosen(line) {
            if (line >= 0 && line < tree.rows)
                tree.positionViewAtRow(line, TableView.Contain)
        }
    }
    Shortcut {
        sequence: "Menu"
        enabled: tree.activeFocus && tree.rail.SelectedSession !== null
        onActivated: {
            const node = tree.rail.SelectedSession
            const line = tree.controller.RailLineOf(node)
            const item = line >= 0 ? tree.itemAtCell(Qt.point(0, line)) : null
            if (item)
                tree.railMenu(node, item.mapToItem(null, 24, item.height / 2))
        }
    }

    delegate: Item {
        id: entry
        objectName: "RailNodeItem"
        required property TreeView treeView
        required property bool isTreeNode
        required property bool expanded
        required property bool hasChildren
        required property int depth
        required property int row
        required property QtObject node
        // What a reader of the window's items (the probe, the tests) finds: the label and the node's key.
        readonly property string text: node ? node.Label : ""
        readonly property string path: node ? node.Key : ""
        readonly property bool chosen: node !== null && (node === tree.rail.SelectedSession
            || tree.controller.RailSelectionVersion >= 0 && tree.controller.IsRailNodeSelected(node))

        implicitWidth: Math.max(1, tree.width)
        implicitHeight: lines.implicitHeight + 6

        function follow() {
            if (node && hasChildren && node.IsExpanded !== expanded)
                node.IsExpanded ? tree.expand(row) : tree.collapse(row)
        }
        Component.onCompleted: follow()
        TableView.onReused: follow()
        onExpandedChanged: if (node && hasChildren && node.IsExpanded !== expanded) node.IsExpanded = expanded
        readonly property bool nodeExpanded: node ? node.IsExpanded : false
        onNodeExpandedChanged: follow()

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: entry.chosen ? Theme.C_2A2140 : hover.hovered ? Theme.C_161C26 : "transparent"
        }
        HoverHandler { id: hover }
        TapHandler {
            id: tap
            onTapped: tree.controller.ClickRailNode(entry.node, tap.point.modifiers)
        }
        TapHandler {
            id: menuTap
            acceptedButtons: Qt.RightButton
            onTapped: if (entry.node) tree.railMenu(entry.node, entry.mapToItem(null, menuTap.point.position.x,
                                                                                 menuTap.point.position.y))
        }

        Text {
            id: arrow
            x: entry.depth * 12
            width: 12
            anchors.verticalCenter: lines.verticalCenter
            visible: entry.hasChildren
            text: entry.expanded ? "▾" : "▸"
            color: Theme.TextMutedBrush
            font.pixelSize: 11
            TapHandler { onTapped: tree.toggleExpanded(entry.row) }
        }

        Column {
            id: lines
            x: arrow.x + 14
            y: 3
            width: entry.width - x - 6
            spacing: 1
            Row {
                spacing: 6
                width: parent.width
                Icon {
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.node ? entry.node.IsFolder : false
                    path: Icons.folder
                    colour: Theme.TextMutedBrush
                }
                Rectangle {
                    width: 4
                    height: 12
                    radius: 2
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.node ? entry.node.HasFilterColour : false
                    color: entry.node && entry.node.HasFilterColour ? tree.controller.Colour(entry.node.FilterBrush) : "transparent"
                }
                Text {
                    id: label
                    width: Math.min(implicitWidth, lines.width - x)
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 12
                    font.weight: entry.node && entry.node.IsHeading ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                    HoverHandler { id: labelHover }
                    ToolTip.visible: labelHover.hovered && label.truncated
                    ToolTip.text: entry.text
                }
                Icon {
                    objectName: "RailNodeStackMark"
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.node ? entry.node.HasStack : false
                    opacity: entry.node ? entry.node.StackOpacity : 1
                    path: Icons.stack
                    colour: Theme.AccentHoverBrush
                    HoverHandler { id: stackHover }
                    ToolTip.visible: stackHover.hovered
                    ToolTip.text: entry.node ? entry.node.StackNote : ""
                }
                Icon {
                    width: 12
                    height: 12
                    anchors.verticalCenter: parent.verticalCenter
                    visible: entry.node ? entry.node.HasProject : false
                    path: Icons.edited
                    colour: Theme.GoodBrush
                    HoverHandler { id: projectHover }
                    ToolTip.visible: projectHover.hovered
                    ToolTip.text: entry.node ? entry.node.ProjectNote : ""
                }
            }
            Muted {
                text: entry.node ? entry.node.Counts : ""
                size: 11
                visible: text !== ""
            }
        }
    }
}
