import QtQuick
import Veldrin
import QtQuick.Controls

// The application's button. kind: "" (plain), "accent" (the main action), "danger" (an action that destroys
// something), "tool" (a quiet icon button), "stop" (ends a running job), "link" (a text that acts). Colours change
// over 120 ms, as the pointer comes and goes.
Button {
    id: control
    property string kind: ""
    readonly property bool solid: kind === "accent" || kind === "stop"
    readonly property color foreground: {
        if (!enabled)
            return Theme.C_5A6370
        if (solid)
            return Theme.C_FFFFFF
        if (kind === "danger")
            return Theme.C_FF8A84
        if (kind === "link")
            return hovered ? Theme.C_B9C6D4 : Theme.C_7E8CA0
        if (kind === "tool" && !hovered)
            return Theme.TextMutedBrush
        return Theme.TextPrimaryBrush
    }
    hoverEnabled: true
    leftPadding: kind === "tool" ? 7 : kind === "link" ? 2 : 14
    rightPadding: leftPadding
    topPadding: kind === "tool" ? 6 : kind === "link" ? 0 : 7
    bottomPadding: topPadding
    font.pixelSize: kind === "link" ? 11 : 13
    font.weight: solid ? Font.DemiBold : Font.Normal
    font.underline: kind === "link" && enabled
    palette.buttonText: foreground

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Behavior on color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
    }
    background: Rectangle {
        radius: 6
        border.width: control.kind === "tool" || control.kind === "link" ? 0 : 1
        color: {
            if (control.kind === "accent")
                return !control.enabled ? Theme.C_3A3350 : control.hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
            if (control.kind === "stop")
                return control.hovered && control.enabled ? Theme.C_E5484A : Theme.C_D1383A
            if (control.kind === "danger")
                return control.hovered && control.enabled ? Theme.C_4A2024 : Theme.C_3A1A1C
            if (control.kind === "tool")
                return control.hovered ? Theme.C_1B212B : "transparent"
            if (control.kind === "link")
                return "transparent"
            return control.hovered ? Theme.C_232B38 : Theme.C_1A2029
        }
        border.color: {
            if (control.kind === "accent")
                return !control.enabled ? Theme.C_3A3350 : control.hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
            if (control.kind === "stop")
                return control.hovered && control.enabled ? Theme.C_E5484A : Theme.C_D1383A
            if (control.kind === "danger")
                return control.hovered && control.enabled ? Theme.C_9A3A3E : Theme.C_7A2E31
            return control.hovered ? Theme.C_39424F : Theme.C_2A3340
        }
        Behavior on color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
        Behavior on border.color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
    }
}
