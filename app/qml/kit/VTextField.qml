import QtQuick
import QtQuick.Controls
import Veldrin

// The application's text box: dark field, rounded, a thin edge that takes the accent while typing.
TextField {
    id: box
    implicitHeight: Math.max(34, contentHeight + topPadding + bottomPadding)
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    verticalAlignment: TextInput.AlignVCenter
    color: enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
    placeholderTextColor: Theme.C_6B7683
    selectionColor: Theme.AccentBrush
    selectedTextColor: Theme.C_FFFFFF
    background: Rectangle {
        radius: 6
        color: Theme.C_0C1017
        border.width: 1
        border.color: box.activeFocus ? Theme.AccentBrush : Theme.C_2A3340
        Behavior on border.color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
    }
}
