import QtQuick
import Veldrin

// What a button of the kit shows: its icon, if it has one, and its text, both in the button's colour. The button's
// `kind` places them: a rail button ("side") stacks a 20 by 20 icon over a "sidelabel" caption, 4 below it; other
// buttons set the icon before the text, 19 square on a view toggle ("view"), 16 on the rest. The pair sits centred,
// or at the left edge when told so; a text too long for the button is cut short with an ellipsis.
Item {
    id: face
    property string kind
    property string text
    property font font
    property color colour
    property string iconPath
    property int horizontalAlignment: Text.AlignHCenter
    property bool animated: true

    readonly property bool stacked: kind === "side"
    readonly property bool hasIcon: iconPath !== ""
    readonly property real iconSize: stacked ? 20 : kind === "view" ? 19 : 16
    // Between the icon and a text beside it.
    readonly property real iconGap: 7
    readonly property real shownIconSize: hasIcon ? iconSize : 0
    readonly property real rowGap: hasIcon && text !== "" ? iconGap : 0

    implicitWidth: stacked ? Math.max(shownIconSize, caption.implicitWidth)
        : shownIconSize + rowGap + (text !== "" ? line.implicitWidth : 0)
    implicitHeight: stacked ? shownIconSize + (text !== "" ? caption.implicitHeight : 0)
        : Math.max(shownIconSize, line.implicitHeight)

    Behavior on colour { enabled: face.animated && Motion.enabled; ColorAnimation { duration: Motion.colourChange } }

    Icon {
        id: glyph
        objectName: "ButtonIcon"
        visible: face.hasIcon
        width: face.iconSize
        height: face.iconSize
        x: face.stacked ? (face.width - width) / 2
            : face.horizontalAlignment === Text.AlignLeft ? 0 : Math.max(0, (face.width - face.implicitWidth) / 2)
        y: face.stacked ? Math.max(0, (face.height - face.implicitHeight) / 2) : (face.height - height) / 2
        path: face.iconPath
        colour: face.colour
    }
    Text {
        id: line
        visible: !face.stacked
        x: face.hasIcon ? glyph.x + glyph.width + face.rowGap : 0
        width: face.width - x
        height: face.height
        text: face.text
        font: face.font
        color: face.colour
        horizontalAlignment: face.hasIcon ? Text.AlignLeft : face.horizontalAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    VText {
        id: caption
        objectName: "SideLabel"
        visible: face.stacked && face.text !== ""
        kind: "sidelabel"
        y: face.hasIcon ? glyph.y + glyph.height : Math.max(0, (face.height - implicitHeight) / 2)
        width: face.width
        text: face.text
        color: face.colour
        elide: Text.ElideRight
    }
}
