import QtQuick
import Veldrin
import QtQuick.Controls

// The application's button; `kind` gives its look:
//   ""         plain                      "accent"   the main action          "danger"   destroys something
//   "stop"     ends a running job         "tool"     a quiet icon button      "icon"     a plain button of an icon
//   "link"     a text that acts ("tone": "good", "warn" or "bad" colours it)  "fold"     a small folding button
//   "nextstep" the next thing to do       "menuitem" a line of a menu         "recent"   a line of a recent list
//   "rowmove"  a row's move action        "rowlink"  a row's text link       "colhead"  a column's header
//   "side"     a button of the rail       "feature"  a large card that acts
//   "done"     the action a finished result waits for (green)
// Hovered, disabled and (for accent) disabled looks follow the kind; colours change over 120 ms (not in menus).
// `iconPath` adds an icon, sized and placed by the kind (ButtonFace).
Button {
    id: control
    property string kind: ""
    property string tone: ""
    // The icon's path on the 24 by 24 grid (one of Icons), shown with the text.
    property string iconPath: ""
    // The text's size in whole pixels (a next step's 13.5 is drawn at 14).
    property int size: ({ "link": 11, "rowmove": 12, "icon": 15, "nextstep": 14 })[kind] ?? 13

    readonly property bool solid: kind === "accent" || kind === "stop" || kind === "done"
    readonly property bool bare: ["tool", "link", "menuitem", "recent", "rowlink", "colhead", "side"].indexOf(kind) >= 0
    readonly property color toneColour: tone === "good" ? Theme.GoodBrush : tone === "warn" ? Theme.WarnBrush
        : tone === "bad" ? Theme.BadBrush : "transparent"
    readonly property color foreground: {
        if (!enabled)
            return kind === "side" ? Theme.TextMutedBrush : Theme.C_5A6370
        if (solid)
            return Theme.C_FFFFFF
        switch (kind) {
        case "danger":
            return Theme.C_FF8A84
        case "link":
            return hovered ? Theme.C_B9C6D4 : tone !== "" ? toneColour : Theme.C_7E8CA0
        case "rowmove":
            return tone === "warn" ? Theme.WarnBrush : Theme.TextPrimaryBrush
        case "colhead":
            return hovered ? Theme.C_E6EDF3 : Theme.TextMutedBrush
        case "tool":
        case "side":
            return hovered ? Theme.TextPrimaryBrush : Theme.TextMutedBrush
        default:
            return Theme.TextPrimaryBrush
        }
    }
    readonly property color fill: {
        switch (kind) {
        case "accent":
            return !enabled ? Theme.C_3A3350 : hovered ? Theme.AccentHoverBrush : Theme.AccentBrush
        case "done":
            return !enabled ? Theme.C_1B3A24 : hovered ? Theme.C_2EA043 : Theme.C_238636
        case "stop":
            return hovered && enabled ? Theme.C_E5484A : Theme.C_D1383A
        case "danger":
            return hovered && enabled ? Theme.C_4A2024 : Theme.C_3A1A1C
        case "nextstep":
            return hovered && enabled ? Theme.C_2E3A57 : Theme.C_232C42
        case "feature":
            return hovered && enabled ? Theme.C_1A212C : Theme.C_141A23
        case "tool":
        case "menuitem":
        case "recent":
            return hovered && enabled ? Theme.C_1B212B : "transparent"
        case "side":
            return hovered && enabled ? Theme.C_161C26 : "transparent"
        case "link":
        case "rowlink":
        case "colhead":
        case "rowmove":
            return "transparent"
        default:
            return hovered && enabled ? Theme.C_232B38 : Theme.C_1A2029
        }
    }
    readonly property color edge: {
        switch (kind) {
        case "done":
            return !enabled ? Theme.C_1B3A24 : hovered ? Theme.GoodBrush : Theme.C_2EA043
        case "accent":
        case "stop":
            return fill
        case "danger":
            return hovered && enabled ? Theme.C_9A3A3E : Theme.C_7A2E31
        case "nextstep":
            return hovered && enabled ? Theme.C_7C5CBF : Theme.C_3B4A6B
        case "feature":
            return hovered && enabled ? Theme.C_3E4855 : Theme.C_222A36
        case "rowmove":
            return tone === "warn" ? Theme.C_6B5520 : Theme.C_3A4452
        default:
            return hovered && enabled ? Theme.C_39424F : Theme.C_2A3340
        }
    }

    hoverEnabled: true
    // Enter presses the button the keyboard's focus is on, as Space does.
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    opacity: kind === "side" && !enabled ? 0.35 : 1
    implicitWidth: kind === "side" ? 60 : implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(kind === "side" ? 54 : kind === "feature" ? 168 : 0,
                             implicitContentHeight + topPadding + bottomPadding)
    leftPadding: ({ "tool": 7, "icon": 9, "link": 0, "fold": 4, "menuitem": 10, "recent": 10, "rowmove": 10,
                    "rowlink": 0, "colhead": 0, "side": 0, "feature": 16 })[kind] ?? 14
    rightPadding: leftPadding
    topPadding: ({ "tool": 6, "icon": 6, "link": 2, "fold": 4, "menuitem": 6, "recent": 5, "rowmove": 3,
                   "rowlink": 0, "colhead": 0, "side": 7, "feature": 15 })[kind] ?? 7
    bottomPadding: kind === "side" ? 6 : topPadding
    font.pixelSize: size
    font.weight: solid || kind === "rowmove" || kind === "nextstep" ? Font.DemiBold : Font.Normal
    font.underline: kind === "link" && enabled || kind === "rowlink" && hovered
    palette.buttonText: foreground

    // The kinds that read as links or cards show the hand under the pointer.
    HoverHandler {
        enabled: ["colhead", "rowmove", "rowlink", "feature", "link", "nextstep"].indexOf(control.kind) >= 0
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: ButtonFace {
        kind: control.kind
        text: control.text
        font: control.font
        colour: control.foreground
        iconPath: control.iconPath
        horizontalAlignment: control.kind === "menuitem" || control.kind === "colhead" ? Text.AlignLeft
            : Text.AlignHCenter
        animated: control.kind !== "menuitem"
    }
    background: Rectangle {
        radius: ({ "side": 0, "nextstep": 8, "feature": 10 })[control.kind] ?? 6
        border.width: control.bare ? 0 : 1
        color: control.fill
        border.color: control.edge
        Behavior on color {
            enabled: Motion.enabled && control.kind !== "menuitem"
            ColorAnimation { duration: Motion.colourChange }
        }
        Behavior on border.color {
            enabled: Motion.enabled && control.kind !== "menuitem"
            ColorAnimation { duration: Motion.colourChange }
        }
        FocusRing { shown: control.visualFocus; corner: parent.radius }
    }
}
