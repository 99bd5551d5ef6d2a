import QtQuick
import QtQuick.Controls
import Veldrin

// The application's check box ("check box"): its text in the main text colour beside a dark rounded box. The box's
// edge lights up under the pointer and takes the accent with the keyboard's focus; checked, the box is filled with
// the accent and ticked. Disabled, the text and the box grey out. The text starts 28 from the left, where a hint
// under the check box lines up with it.
CheckBox {
    id: box
    readonly property color foreground: enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
    readonly property color fill: {
        if (!checked)
            return hovered && enabled ? Theme.C_151A23 : Theme.C_0C1017
        if (!enabled)
            return Theme.C_3A3350
        return hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
    }
    readonly property color edge: {
        if (visualFocus)
            return Theme.AccentBrush
        if (checked)
            return fill
        if (!enabled)
            return Theme.C_222A36
        return hovered ? Theme.C_39424F : Theme.C_2A3340
    }

    hoverEnabled: true
    leftPadding: 0
    rightPadding: 0
    topPadding: 4
    bottomPadding: 4
    spacing: 10

    indicator: Rectangle {
        objectName: "CheckBoxIndicator"
        x: box.leftPadding
        y: box.topPadding + (box.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 4
        color: box.fill
        border.width: 1
        border.color: box.edge
        Behavior on color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
        Behavior on border.color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }

        Icon {
            objectName: "CheckBoxTick"
            anchors.centerIn: parent
            width: 14
            height: 14
            strokeWidth: 3
            visible: box.checked
            path: Icons.tick
            colour: box.enabled ? Theme.C_FFFFFF : Theme.TextMutedBrush
        }
    }
    contentItem: Text {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        font: box.font
        color: box.foreground
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
