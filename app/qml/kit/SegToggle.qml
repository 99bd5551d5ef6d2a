import QtQuick
import Veldrin
import QtQuick.Controls

// The application's toggle button. kind: "" (muted when off, accent-bordered when on), "seg" (one of a segmented
// group), "view" (a segment's toggle that picks a view: as "seg", taller, its icon 19 square), "tab" (a tab: an
// accent line under it when on), "blink" (the accent toggle of blinking), "side" (a rail button 60 wide, an accent
// mark at its left edge when on). `iconPath` adds an icon, sized and placed by the kind (ButtonFace). Colours change
// over 120 ms.
Button {
    id: control
    property string kind: ""
    // The icon's path on the 24 by 24 grid (one of Icons), shown with the text.
    property string iconPath: ""
    readonly property bool segmented: kind === "seg" || kind === "view"
    readonly property color foreground: {
        if (!enabled)
            return kind === "side" ? Theme.TextMutedBrush : Theme.C_5A6370
        if (kind === "blink")
            return checked || hovered ? Theme.C_FFFFFF : Theme.C_C0AEE8
        if (checked || (kind === "side" && hovered))
            return Theme.TextPrimaryBrush
        return Theme.TextMutedBrush
    }
    readonly property color fill: {
        if (kind === "blink") {
            if (checked)
                return hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
            return hovered && enabled ? Theme.C_3A3350 : Theme.C_2A2140
        }
        if (segmented)
            return checked ? Theme.C_262B3A : hovered ? Theme.C_161C26 : "transparent"
        if (kind === "tab")
            return hovered && !checked ? Theme.C_151A23 : "transparent"
        if (kind === "side")
            return checked ? Theme.C_1B2230 : hovered ? Theme.C_161C26 : "transparent"
        return checked ? Theme.C_2A2140 : hovered ? Theme.C_1B212B : Theme.C_151A23
    }
    readonly property color edge: {
        if (kind === "blink")
            return checked ? (hovered ? Theme.AccentHoverBrush : Theme.AccentBrush)
                : hovered && enabled ? Theme.AccentHoverBrush : Theme.AccentBrush
        if (kind === "tab")
            return checked ? Theme.AccentBrush : "transparent"
        return checked ? Theme.AccentBrush : Theme.C_222A36
    }

    checkable: true
    hoverEnabled: true
    opacity: kind === "side" && !enabled ? 0.35 : 1
    implicitWidth: kind === "side" ? 60 : implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(({ "side": 54, "view": 34, "seg": 28 })[kind] ?? 0,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: ({ "side": 0, "tab": 14, "seg": 10 })[kind] ?? 11
    rightPadding: leftPadding
    topPadding: ({ "side": 7, "tab": 6, "view": 7 })[kind] ?? 5
    bottomPadding: kind === "side" ? 6 : topPadding
    font.pixelSize: kind === "tab" ? 13 : 12
    font.weight: kind === "tab" || kind === "blink" ? Font.DemiBold : Font.Normal

    contentItem: ButtonFace {
        kind: control.kind
        text: control.text
        font: control.font
        colour: control.foreground
        iconPath: control.iconPath
    }
    background: Rectangle {
        radius: control.kind === "tab" || control.kind === "side" ? 0 : 6
        border.width: control.kind === "" || control.kind === "blink" ? 1 : 0
        color: control.fill
        border.color: control.edge
        Behavior on color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
        Behavior on border.color { enabled: Motion.enabled; ColorAnimation { duration: Motion.colourChange } }
        FocusRing { shown: control.visualFocus; corner: parent.radius }

        // A tab's line under it.
        Rectangle {
            visible: control.kind === "tab"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            color: control.edge
        }
        // A rail button's mark, square against the window's edge and rounded 2 at its right: a wider rounded bar
        // whose left part is cut away.
        Item {
            objectName: "SideMark"
            visible: control.kind === "side" && control.checked
            width: 3
            height: parent.height
            clip: true
            Rectangle {
                x: -radius
                width: parent.width + radius
                height: parent.height
                radius: 2
                color: Theme.AccentBrush
            }
        }
    }
}
