import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The list pane of the frame view: the "FRAMES" caption with what every listed frame shares, the sort choice and
// the frame table. The table's columns, widths and sorting are the view code's (controller.FrameTable); a click
// selects through the view code (Ctrl adds, Shift extends), a double click shows the frame, the arrow keys step
// (the window's key filter).
ColumnLayout {
    id: pane
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject columns: controller.FrameTable
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.topMargin: 10
        Layout.rightMargin: 12
        Layout.bottomMargin: 2
        spacing: 8
        SectionLabel { text: "FRAMES" }
        Muted {
            objectName: "ListCommonText"
            Layout.fillWidth: true
            visible: pane.viewModel.HasListCommon
            text: pane.viewModel.ListCommon
            elide: Text.ElideRight
            ToolTip.visible: commonHover.hovered
            ToolTip.text: "The filter and exposure every frame in this list has: the rows leave them out"
            HoverHandler { id: commonHover }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: 6
        spacing: 6
        ComboBox {
            objectName: "SortBox"
            Layout.fillWidth: true
            Layout.minimumHeight: 26
            visible: !pane.viewModel.ViewerMode
            font.pixelSize: 11
            model: pane.viewModel.SortLabels
            currentIndex: pane.viewModel.SortIndex
            onActivated: index => pane.viewModel.SortIndex = index
            ToolTip.visible: hovered
            ToolTip.text: "Sort the frames"
        }
        ComboBox {
            objectName: "ViewerSortBox"
            Layout.fillWidth: true
            Layout.minimumHeight: 26
            visible: pane.viewModel.ViewerMode
            font.pixelSize: 11
            model: pane.viewModel.ViewerSortLabels
            currentIndex: pane.viewModel.ViewerSortIndex
            onActivated: index => pane.viewModel.ViewerSortIndex = index
            ToolTip.visible: hovered
            ToolTip.text: "Sort the frames: by when they were taken, by filter (L R G B Ha OIII SII), by target…"
        }
        VButton {
            objectName: "SortDescendingToggle"
            Layout.preferredWidth: 30
            Layout.minimumHeight: 26
            leftPadding: 0
            rightPadding: 0
            focusPolicy: Qt.NoFocus
            checkable: true
            checked: pane.viewModel.SortDescending
            onToggled: pane.viewModel.SortDescending = checked
            text: "↓"
            ToolTip.visible: hovered
            ToolTip.text: "Descending order"
        }
    }

    HorizontalHeaderView {
        id: header
        objectName: "FramesGridHeaderRow"
        Layout.fillWidth: true
        syncView: table
        clip: true
        interactive: false
        delegate: Rectangle {
            id: headerCell
            objectName: "FramesGridHeader"
            required property int column
            readonly property string text: pane.columns.Headers[column]
            // The header view may keep the header of a column hidden since it was laid out.
            visible: pane.columns.Shown[column]
            // Kept for reuse, out of sight (a pooled header keeps its last place and text).
            property bool pooled: false
            TableView.onPooled: pooled = true
            TableView.onReused: pooled = false
            implicitHeight: 30
            color: Theme.C_0E131B
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.C_1B212B
            }
            Text {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: Text.AlignVCenter
                // The plain "Frame" and "Reasons" headers are left-aligned, the metric ones right-aligned.
                horizontalAlignment: headerCell.column === 0 || headerCell.column === 6 ? Text.AlignLeft : Text.AlignRight
                text: headerCell.text
                color: Theme.TextMutedBrush
                font.pixelSize: 11
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            TapHandler {
                onTapped: pane.columns.SortBy(headerCell.column)
            }
            HoverHandler { id: headerHover }
            ToolTip.visible: headerHover.hovered && pane.columns.Tips[column] !== ""
            ToolTip.text: pane.columns.Tips[column]
            ToolTip.delay: 500

            // The drag handle on the right edge: the column follows the pointer, never under its minimum.
            MouseArea {
                objectName: "FramesGridResizeHandle"
                anchors.right: parent.right
                width: 6
                height: parent.height
                cursorShape: Qt.SplitHCursor
                property real startX: 0
                property real startWidth: 0
                onPressed: mouse => {
                    startX = mapToItem(null, mouse.x, 0).x
                    startWidth = headerCell.width
                }
                onPositionChanged: mouse => {
                    if (pressed)
                        pane.columns.Resize(headerCell.column, startWidth + mapToItem(null, mouse.x, 0).x - startX)
                }
            }
        }
    }

    TableView {
        id: table
        objectName: "FramesGrid"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: pane.columns
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        columnWidthProvider: column => pane.columns.WidthOf(column, table.width)
        rowHeightProvider: () => 28
        ScrollBar.vertical: ScrollBar { }
        ScrollBar.horizontal: ScrollBar { }
        onWidthChanged: if (pane.viewModel.ViewerMode) {
            forceLayout()
            header.forceLayout()
        }

        Connections {
            target: pane.columns
            function onWidthsChanged() {
                table.forceLayout()
                header.forceLayout()
            }
        }
        // The selected row is scrolled into view, however it was selected.
        readonly property int selectedIndex: pane.controller.SelectedIndex
        onSelectedIndexChanged: if (selectedIndex >= 0 && selectedIndex < rows) positionViewAtRow(selectedIndex, TableView.Contain)

        delegate: Rectangle {
            id: cell
            objectName: column === 0 ? "FramesGridRow" : "FramesGridCell"
            required property QtObject item
            required property int row
            required property int column
            readonly property bool selected: pane.controller.SelectionVersion >= 0 && pane.controller.IsRowSelected(item)
            readonly property string value: column === 1 ? item.TrailPercent
                : column === 2 ? item.FwhmCell
                : column === 3 ? item.StarsCell
                : column === 4 ? item.Cloud
                : column === 5 ? item.Cnn
                : column === 6 ? item.Reasons : ""
            property bool pooled: false
            TableView.onPooled: pooled = true
            TableView.onReused: pooled = false
            implicitHeight: 28
            color: selected ? Theme.C_2A2140 : pane.controller.Colour(item.RowTint)

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.C_1A212C
            }

            MouseArea {
                anchors.fill: parent
                onClicked: mouse => pane.controller.ClickRow(cell.row, mouse.modifiers)
                onDoubleClicked: pane.controller.OpenSelectedRow()
            }

            // The frame-name cell: filter bar, verdict mark, name, and "✎" when the verdict is the user's.
            Row {
                visible: cell.column === 0
                x: 8
                width: parent.width - x
                height: parent.height
                Rectangle {
                    width: 4
                    height: 16
                    radius: 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: cell.item.HasFilterColour ? pane.controller.Colour(cell.item.FilterBrush) : "transparent"
                    ToolTip.visible: filterHover.hovered && cell.item.FilterText !== ""
                    ToolTip.text: cell.item.FilterText
                    HoverHandler { id: filterHover }
                }
                Item { width: 6; height: 1 }
                Text {
                    objectName: "VerdictMark"
                    width: 14
                    anchors.verticalCenter: parent.verticalCenter
                    visible: cell.item.HasListMark
                    text: cell.item.VerdictMark
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: pane.controller.Colour(cell.item.VerdictForeground)
                    ToolTip.visible: markHover.hovered
                    ToolTip.text: cell.item.VerdictTip
                    HoverHandler { id: markHover }
                }
                Item { width: 6; height: 1; visible: cell.item.HasListMark }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width - x - (manual.visible ? manual.width + 4 : 0) - 4)
                    text: cell.item.ListName
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    ToolTip.visible: nameHover.hovered
                    ToolTip.text: cell.item.NameTip
                    ToolTip.delay: 500
                    HoverHandler { id: nameHover }
                }
                Text {
                    id: manual
                    anchors.verticalCenter: parent.verticalCenter
                    leftPadding: 4
                    visible: cell.item.IsManual
                    text: "✎"
                    font.pixelSize: 11
                    color: pane.controller.Colour(cell.item.VerdictForeground)
                    ToolTip.visible: manualHover.hovered
                    ToolTip.text: "Verdict set by you (U goes back to the checks)"
                    HoverHandler { id: manualHover }
                }
            }

            // The value cells: right-aligned metrics, the cloud and AI cells in their colours, reasons at the left.
            Text {
                visible: cell.column > 0
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: cell.column === 6 ? Text.AlignLeft : Text.AlignRight
                text: cell.value
                font.pixelSize: cell.column === 6 ? 11 : 12
                color: cell.column === 4 ? pane.controller.Colour(cell.item.CloudForeground)
                    : cell.column === 5 ? pane.controller.Colour(cell.item.AiForeground)
                    : cell.column === 6 ? Theme.TextMutedBrush : Theme.TextPrimaryBrush
                elide: cell.column === 6 ? Text.ElideRight : Text.ElideNone
                ToolTip.visible: cell.column === 6 && valueHover.hovered && truncated
                ToolTip.text: cell.value
                HoverHandler { id: valueHover; enabled: cell.column === 6 }
            }
        }
    }
}
