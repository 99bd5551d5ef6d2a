import QtQuick
import QtQuick.Controls
import Veldrin

// A pop-up of free content ("scaled" flyout) on a card. A pop-up opens on the window's overlay, outside the window
// content that the interface scale enlarges, so it takes that scale itself: the scale of what it opens from. However
// large its content or the scale, it covers at most 1600 by 1200 of the window; what does not fit is cut off.
// Plain menus are not flyouts: they keep the platform's size.
Popup {
    id: flyout
    // The interface scale where the flyout opens: every scale between its parent and the window.
    readonly property real scaling: {
        let product = 1
        for (let item = flyout.parent; item; item = item.parent) {
            product *= item.scale
        }
        return product
    }
    // The most it covers, in the window's own pixels (the scale included).
    readonly property real maxWidth: 1600
    readonly property real maxHeight: 1200

    scale: scaling
    transformOrigin: Popup.TopLeft
    width: Math.min(implicitWidth, maxWidth / scaling)
    height: Math.min(implicitHeight, maxHeight / scaling)
    padding: 6
    clip: true
    background: Card { radius: 8 }
}
