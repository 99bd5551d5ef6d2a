import QtQuick
import Veldrin
import QtQuick.Shapes

// A line drawing on the 24 by 24 icon grid, scaled into its box: stroked, or filled for the "iconfill" glyphs.
Item {
    id: icon
    property string path
    property color colour: Theme.TextMutedBrush
    property real strokeWidth: 2.1
    property bool filled: false
    implicitWidth: 16
    implicitHeight: 16

    Shape {
        width: 24
        height: 24
        scale: Math.min(icon.width, icon.height) / 24
        transformOrigin: Item.TopLeft
        // Multisampled, so the thin strokes are smooth.
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: icon.filled ? "transparent" : icon.colour
            fillColor: icon.filled ? icon.colour : "transparent"
            strokeWidth: icon.filled ? 0 : icon.strokeWidth
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: icon.path }
        }
    }
}
