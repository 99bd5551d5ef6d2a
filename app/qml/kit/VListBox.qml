import QtQuick
import QtQuick.Controls
import Veldrin

// A list to pick from ("list box"): no background or edge of its own, so it shows the panel that holds it; its
// items are VListItem. It scrolls when they do not fit.
ListView {
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: VScrollBar { }
}
