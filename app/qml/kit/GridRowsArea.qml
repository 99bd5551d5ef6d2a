import QtQuick

// The pointer area of a data grid's rows (see GridCell): one over all the table's cells, their padding and lines
// too, rather than one in each cell, which every cell's showing and hiding as the table scrolls would walk.
// `rowAt` gives the row under a point of the area; what a click does is the table's.
MouseArea {
    required property TableView view
    required property real rowHeight

    function rowAt(y) { return Math.min(view.rows - 1, Math.floor(y / rowHeight)) }

    parent: view.contentItem
    z: 1
    width: view.contentWidth
    height: view.contentHeight
    acceptedButtons: Qt.LeftButton | Qt.RightButton
}
