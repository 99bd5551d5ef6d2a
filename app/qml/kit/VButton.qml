import QtQuick
import Veldrin
import QtQuick.Controls

// The application's button. kind: "" (plain), "accent" (the main action), "tool" (a quiet icon button), "stop"
// (ends a running job).
Button {
    id: control
    property string kind: ""
    readonly property color foreground: !enabled ? Theme.C_5A6370
        : (kind === "accent" || kind === "stop") ? Theme.C_FFFFFF
        : (kind === "tool" && !hovered) ? Theme.TextMutedBrush : Theme.TextPrimaryBrush
    hoverEnabled: true
    leftPadding: kind === "tool" ? 7 : 14
    rightPadding: leftPadding
    topPadding: kind === "tool" ? 6 : 7
    bottomPadding: topPadding
    font.pixelSize: 13
    font.weight: (kind === "accent" || kind === "stop") ? Font.DemiBold : Font.Normal
    palette.buttonText: foreground

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        border.width: control.kind === "tool" ? 0 : 1
        color: {
            if (control.kind === "accent")
                return !control.enabled ? Theme.C_3A3350 : control.hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
            if (control.kind === "stop")
                return control.hovered && control.enabled ? Theme.C_E5484A : Theme.C_D1383A
            if (control.kind === "tool")
                return control.hovered ? Theme.C_1B212B : "transparent"
            return control.hovered ? Theme.C_232B38 : Theme.C_1A2029
        }
        border.color: {
            if (control.kind === "accent")
                return !control.enabled ? Theme.C_3A3350 : control.hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
            if (control.kind === "stop")
                return control.hovered && control.enabled ? Theme.C_E5484A : Theme.C_D1383A
            return control.hovered ? Theme.C_39424F : Theme.C_2A3340
        }
    }
}
