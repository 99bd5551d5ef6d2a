import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Veldrin

// The results table: the list's rows, order, name filter and selected frame with every measurement. Frame and
// Verdict stay in place (a table of their own, kept level with the rest) while the other columns scroll sideways.
// Columns, widths and sorting are the view code's (controller.ResultsTable); a header click sorts (Shape does
// not), a click selects, a double click opens the frame, a right click selects and opens the frame menu.
Item {
    id: results
    required property QtObject viewModel
    required property QtObject controller
    signal frameMenu(int row, point at)
    readonly property QtObject frames: viewModel.Frames
    readonly property QtObject columns: controller.ResultsTable
    readonly property int frozen: 2
    // Raised whenever the columns' widths change, so the frozen part's width is read again.
    property int columnsVersion: 0
    readonly property real frozenWidth: {
        results.columnsVersion
        return results.columns.WidthBefore(results.frozen, grid.width)
    }

    component Header: Rectangle {
        id: headerCell
        objectName: "ResultsGridHeader"
        required property int column
        readonly property string text: results.columns.Headers[column]
        implicitHeight: 34
        color: Theme.C_141A23
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.C_222A36 }
        Text {
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            verticalAlignment: Text.AlignVCenter
            // Frame, Verdict and Reasons are left-aligned, Shape centred, the metrics right-aligned.
            horizontalAlignment: headerCell.column <= 1 || headerCell.column === 3 ? Text.AlignLeft
                : headerCell.column === 2 ? Text.AlignHCenter : Text.AlignRight
            // The AI column's header carries a name of its own; the cells keep theirs for the table's order.
            objectName: headerCell.column === results.columns.AiColumn ? "AiColumnHeader" : ""
            text: headerCell.text
            color: Theme.TextMutedBrush
            font.pixelSize: 11
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        TapHandler { onTapped: results.columns.SortBy(headerCell.column) }
        HoverHandler { id: headerHover }
        ToolTip.visible: headerHover.hovered && results.columns.Tips[column] !== ""
        ToolTip.text: results.columns.Tips[column]
        ToolTip.delay: 500
        MouseArea {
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
                    results.columns.Resize(headerCell.column, startWidth + mapToItem(null, mouse.x, 0).x - startX)
            }
        }
    }

    RowLayout {
        id: bar
        x: 14
        y: 10
        width: results.width - 28
        spacing: 0
        SectionLabel {
            text: "RESULTS"
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
        }
        VTextField {
            objectName: "ResultsNameFilter"
            Layout.fillWidth: true
            Layout.minimumWidth: 120
            Layout.maximumWidth: 240
            implicitHeight: 30
            placeholderText: "Filter by filename…"
            text: results.frames.NameFilter
            onTextEdited: results.frames.NameFilter = text
        }
        Item { Layout.fillWidth: true }
        Muted {
            objectName: "ResultsSummary"
            text: results.frames.ResultSummary
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
        }
        Muted {
            text: "Click a column to sort · double-click a row to inspect"
            Layout.alignment: Qt.AlignVCenter
        }
    }

    Item {
        id: grid
        x: 14
        y: bar.y + bar.height + 8
        width: results.width - 28
        height: results.height - y - 10
        clip: true

        Connections {
            target: results.columns
            function onWidthsChanged() {
                results.columnsVersion++
                frozenTable.forceLayout()
                table.forceLayout()
            }
        }
        onWidthChanged: {
            results.columnsVersion++
            frozenTable.forceLayout()
            table.forceLayout()
        }

        HorizontalHeaderView {
            id: frozenHeader
            width: results.frozenWidth
            syncView: frozenTable
            clip: true
            interactive: false
            delegate: Header {}
        }
        TableView {
            id: frozenTable
            objectName: "ResultsFrozenGrid"
            y: frozenHeader.height
            width: results.frozenWidth
            // Hidden, both tables keep their place with no row in view: a table lays out its cells anew at every
            // change of the rows, shown or not, and a scan changes them several times a second.
            height: results.visible ? grid.height - y - hBar.height : 0
            clip: true
            model: results.columns
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            columnWidthProvider: column => column < results.frozen ? results.columns.WidthOf(column, grid.width) : 0
            rowHeightProvider: () => 44
            delegate: cells
            RowClicks { view: frozenTable }
        }

        HorizontalHeaderView {
            id: header
            x: results.frozenWidth
            width: grid.width - x
            syncView: table
            clip: true
            interactive: false
            delegate: Header {}
        }
        TableView {
            id: table
            objectName: "ResultsGrid"
            x: results.frozenWidth
            y: header.height
            width: grid.width - x
            height: results.visible ? grid.height - y - hBar.height : 0
            clip: true
            model: results.columns
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            syncView: frozenTable
            syncDirection: Qt.Vertical
            columnWidthProvider: column => column < results.frozen ? 0
                : results.columns.WidthOf(column, grid.width - results.frozenWidth)
            rowHeightProvider: () => 44
            ScrollBar.vertical: VScrollBar {}
            ScrollBar.horizontal: VScrollBar {
                id: hBar
                objectName: "ResultsHScrollBar"
                parent: grid
                x: table.x
                y: grid.height - height
                width: table.width
            }
            delegate: cells
            RowClicks { view: table }
            // The selected row is scrolled into view, however it was selected.
            readonly property int selectedIndex: results.controller.SelectedIndex
            onSelectedIndexChanged: if (selectedIndex >= 0 && selectedIndex < rows && results.visible)
                frozenTable.positionViewAtRow(selectedIndex, TableView.Contain)
        }

        Text {
            objectName: "ResultsEmptyText"
            anchors.centerIn: parent
            visible: !results.frames.HasResults
            enabled: false
            text: "Choose a folder and press Scan to see frame verdicts."
            color: Theme.C_6B7683
            font.pixelSize: 13
        }
    }

    // Every cell: the row's band (its tint, the selection's colour when selected) when it is the row's first cell
    // in view of its table (see GridRowBand). A cell kept for reuse is left out of the drawing by the table and
    // takes no clicks (the table's own do, see RowClicks) nor hovers; only the frame's cell, which names the row for
    // whoever reads the window's items, is hidden too: hiding every cell and its children at each scroll would cost
    // the frame much of its time.
    component Cell: GridCell {
        id: cell
        required property QtObject item
        required property int row
        property bool pooled: false
        TableView.onPooled: pooled = true
        TableView.onReused: pooled = false
        implicitHeight: 44
        z: band.first ? -1 : 0
        GridRowBand {
            id: band
            objectName: "ResultsRowBand"
            cell: cell
            view: cell.TableView.view
            visible: first && !!cell.item
            color: !first || !cell.item ? "transparent"
                : cell.item.IsSelected ? Theme.C_2A2140 : results.controller.Colour(cell.item.RowTint)
        }
    }

    // The clicks of a table's rows, one area over all its cells: a click selects, a double click opens the frame,
    // a right click opens the frame menu.
    component RowClicks: GridRowsArea {
        rowHeight: 44
        onPressed: mouse => {
            if (mouse.button === Qt.LeftButton)
                results.controller.ClickRow(rowAt(mouse.y), 0)
        }
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                results.frameMenu(rowAt(mouse.y), mapToItem(null, mouse.x, mouse.y))
        }
        onDoubleClicked: mouse => {
            if (mouse.button === Qt.LeftButton)
                results.controller.OpenSelectedRow()
        }
    }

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

    DelegateChooser {
        id: cells
        DelegateChoice {
            column: 0
            Cell {
                id: nameCell
                objectName: "ResultsGridRow"
                visible: !pooled
                readonly property string path: item ? item.FullPath : ""
                HoverHandler { id: nameHover }
                ToolTip.visible: nameHover.hovered && !!item
                ToolTip.delay: 500
                // Tooltips are read only while the pointer is over their cell, not for every row scrolled past.
                ToolTip.text: nameHover.hovered && item ? item.NameTip : ""
                Rectangle {
                    id: bar4
                    width: 4
                    height: 16
                    radius: 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: nameCell.item && nameCell.item.HasFilterColour ? results.controller.Colour(nameCell.item.FilterBrush) : "transparent"
                }
                Text {
                    x: 10
                    width: parent.width - x
                    anchors.verticalCenter: parent.verticalCenter
                    text: nameCell.item ? nameCell.item.ShortName : ""
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }
        DelegateChoice {
            column: 1
            Cell {
                id: verdictCell
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: pill.implicitWidth + 18
                    height: pill.implicitHeight + 4
                    radius: 9
                    color: verdictCell.item ? results.controller.Colour(verdictCell.item.VerdictBackground) : "transparent"
                    Text {
                        id: pill
                        anchors.centerIn: parent
                        text: verdictCell.item ? verdictCell.item.VerdictText : ""
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: verdictCell.item ? results.controller.Colour(verdictCell.item.VerdictForeground) : "transparent"
                    }
                }
            }
        }
        DelegateChoice {
            column: 2
            Cell {
                id: shapeCell
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: 4
                    color: Theme.C_07090D
                    HoverHandler { id: shapeHover; enabled: !shapeCell.pooled }
                    ToolTip.visible: shapeHover.hovered && !!shapeCell.item
                    ToolTip.delay: 500
                    ToolTip.text: shapeHover.hovered && shapeCell.item ? shapeCell.item.ProfileTip : ""
                    PictureItem {
                        anchors.fill: parent
                        visible: shapeCell.item ? shapeCell.item.HasProfile : false
                        image: shapeCell.item && shapeCell.item.HasProfile ? shapeCell.item.Profile : results.controller.EmptyPicture()
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: shapeCell.item ? shapeCell.item.ProfilePending : false
                        text: "···"
                        font.pixelSize: 13
                        color: Theme.C_3E4855
                    }
                    Muted {
                        anchors.centerIn: parent
                        visible: shapeCell.item ? shapeCell.item.ShowNoProfile : false
                        text: "-"
                    }
                }
            }
        }
        DelegateChoice {
            column: 3
            Cell {
                id: reasonsCell
                HoverHandler { id: reasonsHover; enabled: !reasonsCell.pooled }
                ToolTip.visible: reasonsHover.hovered && !!reasonsCell.item && (reasonsCell.item.HasReasonTags || reasonsCell.item.HasWarnings)
                ToolTip.delay: 500
                ToolTip.text: reasonsHover.hovered && reasonsCell.item ? String(reasonsCell.item.ReasonsTip ?? "") : ""
                Column {
                    x: 2
                    width: parent.width - 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 1
                    Text {
                        width: parent.width
                        visible: reasonsCell.item ? reasonsCell.item.HasReasonTags : false
                        text: reasonsCell.item ? reasonsCell.item.ReasonTagText : ""
                        color: Theme.WarnBrush
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        visible: reasonsCell.item ? reasonsCell.item.HasWarnings : false
                        text: reasonsCell.item ? reasonsCell.item.WarningTagText : ""
                        color: Theme.C_7FB2D8
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
            }
        }
        DelegateChoice { column: 4; ValueCell { value: item ? item.TrailPercent : "" } }
        DelegateChoice { column: 5; ValueCell { value: item ? item.TrailAngle : "" } }
        DelegateChoice { column: 6; ValueCell { value: item ? item.FwhmCell : "" } }
        DelegateChoice { column: 7; ValueCell { value: item ? item.StarsCell : "" } }
        DelegateChoice {
            column: 8
            ValueCell {
                value: item ? item.Cloud : ""
                foreground: item ? results.controller.Colour(item.CloudForeground) : Theme.TextPrimaryBrush
            }
        }
        DelegateChoice { column: 9; ValueCell { value: item ? item.Altitude : "" } }
        DelegateChoice {
            column: 10
            ValueCell {
                value: item ? item.Cnn : ""
                foreground: item ? results.controller.Colour(item.AiForeground) : Theme.TextPrimaryBrush
            }
        }
    }
}
