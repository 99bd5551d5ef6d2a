import QtQuick

// A layer drawn over the viewer's picture in the picture's own pixels: it is told the picture's size and every
// zoom and pan, so what it draws stays in register. It ignores the pointer. The sky annotations, the crop marker
// and the split divider are such layers; until they draw, each only keeps the view it is given.
Item {
    property real zoom: 1
    property real offsetX: 0
    property real offsetY: 0
    property size bitmapSize: Qt.size(0, 0)
    enabled: false

    function setView(newZoom, x, y) {
        zoom = newZoom
        offsetX = x
        offsetY = y
    }
    function setBitmap(width, height) {
        bitmapSize = Qt.size(width, height)
    }
}
