import QtQuick
import Veldrin

// The lines of a data grid's rows (see GridCell): one along the foot of every row of the table in view, C_1A212C
// and 1 high, across the table's columns. Drawn over the table's cells once for the table, not by each cell, so a
// scroll moves a screen of lines rather than one for every cell it rebinds.
Item {
    id: lines
    required property TableView view
    required property real rowHeight
    // The first row in view.
    readonly property int first: Math.max(0, Math.floor(view.contentY / rowHeight))

    parent: view.contentItem
    z: 2
    x: view.contentX
    y: first * rowHeight
    width: view.width
    height: repeater.count * rowHeight

    Repeater {
        id: repeater
        // A screen of rows and one more: the count stays as the table scrolls, so no line is made anew.
        model: Math.ceil(lines.view.height / lines.rowHeight) + 1
        Rectangle {
            required property int index
            objectName: "GridLine"
            visible: lines.first + index < lines.view.rows
            y: (index + 1) * lines.rowHeight - height
            width: lines.width
            height: 1
            color: Theme.C_1A212C
        }
    }
}
