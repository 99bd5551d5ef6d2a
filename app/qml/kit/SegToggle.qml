import QtQuick
import Veldrin
import QtQuick.Controls

// A toggle of a segmented group ("seg"): muted when off, accent-bordered when on.
Button {
    id: control
    checkable: true
    hoverEnabled: true
    leftPadding: 11
    rightPadding: 11
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: 12
    readonly property color foreground: !enabled ? Theme.C_5A6370 : checked ? Theme.TextPrimaryBrush : Theme.TextMutedBrush

    background: Rectangle {
        radius: 6
        border.width: 1
        color: control.checked ? Theme.C_2A2140 : control.hovered ? Theme.C_1B212B : Theme.C_151A23
        border.color: control.checked ? Theme.AccentBrush : Theme.C_222A36
    }
}
