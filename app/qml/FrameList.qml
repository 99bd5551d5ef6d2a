import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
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
            visible: pane.viewModel.Frames.HasListCommon
            text: pane.viewModel.Frames.ListCommon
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
        SortChoice {
            objectName: "SortBox"
            Layout.fillWidth: true
            Layout.minimumHeight: 26
            visible: !pane.viewModel.Frames.ViewerMode
            model: pane.viewModel.Frames.SortLabels
            currentIndex: pane.viewModel.Frames.SortIndex
            onActivated: index => pane.viewModel.Frames.SortIndex = index
            ToolTip.visible: hovered
            ToolTip.text: "Sort the frames"
        }
        SortChoice {
            objectName: "ViewerSortBox"
            Layout.fillWidth: true
            Layout.minimumHeight: 26
            visible: pane.viewModel.Frames.ViewerMode
            model: pane.viewModel.Frames.ViewerSortLabels
            currentIndex: pane.viewModel.Frames.ViewerSortIndex
            onActivated: index => pane.viewModel.Frames.ViewerSortIndex = index
            ToolTip.visible: hovered
            ToolTip.text: "Sort the frames: by when they were taken, by filter (L R G B Ha OIII SII), by target…"
        }
        SegToggle {
            id: descending
            objectName: "SortDescendingToggle"
            Layout.preferredWidth: 30
            Layout.minimumHeight: 26
            leftPadding: 0
            rightPadding: 0
            focusPolicy: Qt.NoFocus
            checked: pane.viewModel.Frames.SortDescending
            onToggled: pane.viewModel.Frames.SortDescending = checked
            text: pane.viewModel.Frames.SortDirectionText
            contentItem: Text {
                text: descending.text
                font: descending.font
                color: descending.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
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
            // Kept for reuse, out of sight: a pooled header keeps its last place and text, and the header view may
            // keep the header of a column hidden since it was laid out. Neither counts as shown.
            property bool pooled: false
            visible: !pooled && pane.columns.Shown[column]
            TableView.onPooled: pooled = true
            TableView.onReused: pooled = false
            implicitHeight: 34
            color: Theme.C_141A23
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.C_222A36
            }
            Text {
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: Text.AlignVCenter
                // The plain "Frame" and "Reasons" headers are left-aligned, the metric ones right-aligned.
                horizontalAlignment: headerCell.column === 0 || headerCell.column === 6 ? Text.AlignLeft : Text.AlignRight
                // The AI column's header carries a name of its own; the cells keep theirs for the table's order.
                objectName: headerCell.column === pane.columns.AiColumn ? "AiColumnHeader" : ""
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
        activeFocusOnTab: true
        Layout.fillWidth: true
        Layout.fillHeight: true
        // Hidden (another view shows), the table keeps its scroll place with no row in view: a table lays out its
        // cells anew at every change of the rows, shown or not, and a scan changes them several times a second.
        Layout.maximumHeight: pane.visible ? Number.POSITIVE_INFINITY : 0
        clip: true
        model: pane.columns
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        columnWidthProvider: column => pane.columns.WidthOf(column, table.width)
        rowHeightProvider: () => 28
        ScrollBar.vertical: VScrollBar { }
        ScrollBar.horizontal: VScrollBar { }
        onWidthChanged: if (pane.viewModel.Frames.ViewerMode) {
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
        // The selected row is scrolled into view, however it was selected; one selected while the list had no
        // height (hidden) once it has its height back.
        readonly property int selectedIndex: pane.controller.SelectedIndex
        property bool selectedOutOfSight: false
        function showSelected() {
            selectedOutOfSight = height <= 0
            if (!selectedOutOfSight && selectedIndex >= 0 && selectedIndex < rows)
                positionViewAtRow(selectedIndex, TableView.Contain)
        }
        onSelectedIndexChanged: showSelected()
        onHeightChanged: if (selectedOutOfSight) showSelected()

        // The rows' clicks: a click selects through the view code (Ctrl adds, Shift extends), a double click shows
        // the frame, a right click opens the frame menu.
        GridRowsArea {
            id: rowClicks
            view: table
            rowHeight: 28
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    pane.openFrameMenu(rowAt(mouse.y), rowClicks, mouse.x, mouse.y)
                else
                    pane.controller.ClickRow(rowAt(mouse.y), mouse.modifiers)
            }
            onDoubleClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    pane.controller.OpenSelectedRow()
            }
        }

        // A delegate of its own for each column, so the table keeps every column's cells for reuse apart and
        // scrolling a long list only rebinds them.
        delegate: DelegateChooser {
            DelegateChoice {
                column: 0
                NameCell { controller: pane.controller; view: table }
            }
            DelegateChoice {
                column: 1
                ValueCell { controller: pane.controller; view: table; value: item?.TrailPercent ?? "" }
            }
            DelegateChoice {
                column: 2
                ValueCell { controller: pane.controller; view: table; value: item?.FwhmCell ?? "" }
            }
            DelegateChoice {
                column: 3
                ValueCell { controller: pane.controller; view: table; value: item?.StarsCell ?? "" }
            }
            DelegateChoice {
                column: 4
                ValueCell {
                    controller: pane.controller
                    view: table
                    value: item?.Cloud ?? ""
                    foreground: item ? controller.Colour(item.CloudForeground) : Theme.TextPrimaryBrush
                }
            }
            DelegateChoice {
                column: 5
                ValueCell {
                    controller: pane.controller
                    view: table
                    value: item?.Cnn ?? ""
                    foreground: item ? controller.Colour(item.AiForeground) : Theme.TextPrimaryBrush
                }
            }
            DelegateChoice {
                column: 6
                ReasonsCell { controller: pane.controller; view: table }
            }
        }
    }

    // The frame menu of a row, at a point of an item: the window opens it at that point (the view code makes the
    // row the selection unless it is part of it).
    signal frameMenu(int row, point at)
    function openFrameMenu(row, item, x, y) {
        pane.frameMenu(row, item.mapToItem(null, x, y))
    }

    // The menu key opens the menu of the selected row, at its name (the rail's tree opens its own line's).
    Shortcut {
        sequence: "Menu"
        enabled: table.visible && pane.controller.SelectedIndex >= 0
            && pane.Window.activeFocusItem?.objectName !== "RailTree"
        onActivated: {
            const index = pane.controller.SelectedIndex
            table.positionViewAtRow(index, TableView.Contain)
            const cell = table.itemAtCell(Qt.point(0, index))
            if (cell)
                pane.openFrameMenu(index, cell, 12, cell.height / 2)
        }
    }

    // A sort choice whose text, arrow and list are drawn in the theme's colours too (night vision included).
    component SortChoice: VComboBox {
        id: choice
        contentItem: Text {
            leftPadding: 8
            rightPadding: choice.indicator.width + 8
            text: choice.displayText
            font: choice.font
            color: Theme.TextPrimaryBrush
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        indicator: Icon {
            x: choice.width - width - 8
            y: (choice.height - height) / 2
            width: 10
            height: 10
            strokeWidth: 2.6
            path: Icons.chevronDown
            colour: Theme.TextMutedBrush
        }
        delegate: Component {
            ItemDelegate {
                id: entry
                objectName: "SortChoiceEntry"
                required property string modelData
                required property int index
                width: choice.width
                highlighted: choice.highlightedIndex === index
                text: entry.modelData
                contentItem: Text {
                    text: entry.modelData
                    font: choice.font
                    color: Theme.TextPrimaryBrush
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { color: entry.highlighted ? Theme.C_2A2140 : "transparent" }
            }
        }
        popup.background: Card { radius: 6 }
    }

    // What every cell shares: the row's band when it is the row's first cell in view (see GridRowBand). Its clicks
    // are the table's (see above).
    component Cell: GridCell {
        id: cell
        // Null once its row is gone: Clear and a new scan delete the rows while cells kept for reuse still hold
        // them, so every binding of a cell reads its row only while there is one.
        required property QtObject item
        required property int row
        required property QtObject controller
        required property TableView view
        // Kept for reuse, out of sight: a pooled cell keeps its last place and row, and does not count as shown.
        // The table leaves pooled cells out of the drawing itself; only the frame's cell (below) is also hidden,
        // for whoever reads the window's items, so a scroll does not hide and show every cell it rebinds.
        property bool pooled: false
        TableView.onPooled: pooled = true
        TableView.onReused: pooled = false
        objectName: "FramesGridCell"
        // The row's first cell in view lies under the row's other cells, which its band runs beneath.
        z: band.first ? -1 : 0
        // The row's tint laid over the pane's colour (or the selection's colour): opaque, so that a scroll redraws
        // the rows and not the pane beneath them as well.
        GridRowBand {
            id: band
            objectName: "FramesRowBand"
            cell: cell
            view: cell.view
            visible: first && !!cell.item
            color: !first || !cell.item ? "transparent"
                : cell.controller.SelectionVersion >= 0 && cell.controller.IsRowSelected(cell.item) ? Theme.C_2A2140
                : Qt.tint(Theme.C_0E131B, cell.controller.Colour(cell.item.RowTint))
        }
    }

    // A metric, right-aligned, already formatted ("-" without a value).
    component ValueCell: Cell {
        id: valueCell
        property string value
        property color foreground: Theme.TextPrimaryBrush
        Text {
            anchors.fill: parent
            anchors.rightMargin: 6
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: valueCell.value
            color: valueCell.foreground
            font.pixelSize: 12
        }
    }

    // The reasons, cut at the end, the whole text as tooltip.
    component ReasonsCell: Cell {
        id: reasonsCell
        Text {
            id: reasons
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            verticalAlignment: Text.AlignVCenter
            text: reasonsCell.item?.Reasons ?? ""
            color: Theme.TextMutedBrush
            font.pixelSize: 11
            elide: Text.ElideRight
        }
        HoverHandler { id: reasonsHover }
        ToolTip.visible: reasonsHover.hovered && reasons.truncated
        ToolTip.text: reasonsHover.hovered ? reasonsCell.item?.Reasons ?? "" : ""
    }

    // The frame's name: filter bar, verdict mark, name, and "✎" when the verdict is the user's.
    component NameCell: Cell {
        id: nameCell
        objectName: "FramesGridRow"
        visible: !pooled
        // The frame the row shows, for whoever reads the window's items (the ui probe).
        readonly property string path: item ? item.FullPath : ""
        // One tooltip for the cell's parts, read only while the pointer is over it: the filter by its bar, the
        // verdict by its mark, the user's sign by the sign, else the frame.
        HoverHandler { id: nameHover }
        ToolTip.visible: nameHover.hovered && ToolTip.text !== ""
        ToolTip.delay: 500
        ToolTip.text: {
            if (!nameHover.hovered || !nameCell.item)
                return ""
            const x = nameHover.point.position.x
            if (x < mark.x)
                return nameCell.item.FilterText
            if (mark.visible && x < mark.x + mark.width)
                return nameCell.item.VerdictTip
            if (manual.visible && x >= manual.x && x < manual.x + manual.width)
                return "Verdict set by you (U goes back to the checks)"
            return nameCell.item.NameTip
        }
        Rectangle {
            id: filterBar
            width: 4
            height: 16
            radius: 2
            anchors.verticalCenter: parent.verticalCenter
            color: nameCell.item?.HasFilterColour ? nameCell.controller.Colour(nameCell.item.FilterBrush) : "transparent"
        }
        Text {
            id: mark
            objectName: "VerdictMark"
            x: filterBar.x + filterBar.width + 6
            width: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: nameCell.item?.HasListMark ?? false
            text: nameCell.item?.VerdictMark ?? ""
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            font.weight: Font.Bold
            color: nameCell.item ? nameCell.controller.Colour(nameCell.item.VerdictForeground) : "transparent"
        }
        Text {
            id: name
            x: mark.visible ? mark.x + mark.width + 6 : mark.x
            width: Math.min(implicitWidth, nameCell.width - x - (manual.visible ? manual.width : 0) - 4)
            anchors.verticalCenter: parent.verticalCenter
            text: nameCell.item?.ListName ?? ""
            color: Theme.TextPrimaryBrush
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            id: manual
            x: name.x + name.width
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 4
            visible: nameCell.item?.IsManual ?? false
            text: "✎"
            font.pixelSize: 11
            color: nameCell.item ? nameCell.controller.Colour(nameCell.item.VerdictForeground) : "transparent"
        }
    }
}
