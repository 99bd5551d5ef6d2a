import QtQuick
import QtQuick.Controls
import Veldrin

// A headline figure of the night report: a small label, a large value, a caption cut with an ellipsis and, when the
// report has more than one point for it, a sparkline of the night's frames. `series`, `sparkMode` and `sparkStroke`
// go to the sparkline; an empty `series` shows none.
Rectangle {
    id: tile
    property string label: ""
    property string value: ""
    property string caption: ""
    property color valueColour: Theme.TextPrimaryBrush
    property var report: null
    property string series: ""
    property string sparkMode: "bars"
    property string sparkStroke: ""
    property string tip: ""
    // The probe reads a tile by its label.
    readonly property string text: label
    color: Theme.C_11151D
    border.color: Theme.C_222A36
    border.width: 1
    radius: 10
    implicitHeight: column.implicitHeight + 20

    HoverHandler { id: hover }
    ToolTip.visible: tile.tip !== "" && hover.hovered
    ToolTip.delay: 600
    ToolTip.text: tile.tip

    Column {
        id: column
        x: 14
        y: 10
        width: parent.width - 28
        spacing: 1
        VText { text: tile.label; size: 12; color: Theme.C_8B949E }
        VText {
            objectName: "ReportTileValue"
            text: tile.value
            // Figures of equal width, so a changing number keeps its place.
            kind: "metric"
            size: 26
            lineHeightMode: Text.FixedHeight
            lineHeight: 30
            color: tile.valueColour
        }
        VText {
            width: parent.width
            text: tile.caption
            size: 12
            color: Theme.C_8B949E
            elide: Text.ElideRight
        }
        Item {
            width: parent.width
            height: spark.visible ? 32 : 0
            Sparkline {
                id: spark
                y: 6
                width: parent.width
                height: 26
                visible: tile.series !== "" && hasPoints
                report: tile.report
                series: tile.series === "" ? "kept" : tile.series
                mode: tile.sparkMode
                stroke: tile.sparkStroke
            }
        }
    }
}
