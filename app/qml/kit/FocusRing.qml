import QtQuick
import Veldrin

// The ring round a control the keyboard's Tab has reached: an accent edge 2 wide, just outside the control's
// background, whose corners it follows. A click gives no ring (the control's `visualFocus` is false then).
Rectangle {
    property bool shown: false
    property real corner: 6
    anchors.fill: parent
    anchors.margins: -2
    radius: corner + 2
    color: "transparent"
    border.width: 2
    border.color: Theme.AccentBrush
    visible: shown
}
