import QtQuick
import Veldrin

// A line drawing on the 24 by 24 icon grid, scaled into its box: stroked, or filled for the "iconfill" glyphs.
IconDrawing {
    implicitWidth: 16
    implicitHeight: 16
    colour: Theme.TextMutedBrush
    strokeWidth: 2.1
}
