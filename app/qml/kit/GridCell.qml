import QtQuick
import Veldrin

// A cell of a data grid ("grid cell"): 28 high with the grid's line along its foot (C_1A212C; the lines run across
// only, drawn with the row's colour by the row's band, GridRowBand), what it holds inset 4 at the left and right
// and kept above the line.
Rectangle {
    id: cell
    default property alias content: inner.data
    // The room inside the cell's sides.
    readonly property real padding: 4

    implicitHeight: 28
    color: "transparent"

    Item {
        id: inner
        objectName: "GridCellContent"
        anchors.fill: parent
        anchors.leftMargin: cell.padding
        anchors.rightMargin: cell.padding
        anchors.bottomMargin: 1
    }
}
