import QtQuick
import Veldrin

// The band of a data grid's row (see GridCell), drawn by the row's first cell in view: the row's colour from that
// cell to the row's end, with the grid's line along the row's foot (C_1A212C, 1 high) and along the row above's,
// which is the same line. A row is then one item to draw rather than a colour and a line for each of its cells,
// and a scroll works out one colour a row. The band is the first thing in its cell, and the cell that draws it lies
// under the row's other cells (`first`), which the band runs beneath.
Rectangle {
    required property GridCell cell
    required property TableView view
    // Whether the cell is its row's first in view, the one across the view's left edge (a hidden column has no
    // width and never is): only then is the band drawn and its colour worth working out.
    readonly property real viewLeft: Math.max(0, view.contentX)
    readonly property bool first: cell.x <= viewLeft && cell.x + cell.width > viewLeft

    x: -cell.padding - 1
    y: -1
    width: first ? view.contentWidth - cell.x + 2 : 0
    height: cell.height + 1
    border.width: 1
    border.color: Theme.C_1A212C
}
