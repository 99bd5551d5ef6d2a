import QtQuick
import QtQuick.Controls
import Veldrin

// A heading that folds what lies under it away ("expander"): a click on the heading (or Space on it) shows or hides
// the content, and the arrow points down while it shows. No background of its own, so it sits on the panel that
// holds it; the heading lights up under the pointer like a menu line.
Item {
    id: expander
    property string title
    property bool expanded: false
    default property alias content: body.data
    // Between the heading and the content.
    readonly property real spacing: 4

    implicitWidth: Math.max(heading.implicitWidth, body.childrenRect.width)
    implicitHeight: heading.implicitHeight + (expanded ? spacing + body.height : 0)

    AbstractButton {
        id: heading
        objectName: "ExpanderHeading"
        width: parent.width
        hoverEnabled: true
        padding: 6
        leftPadding: 4
        text: expander.title
        font.weight: Font.DemiBold
        onClicked: expander.expanded = !expander.expanded
        readonly property color foreground: hovered ? Theme.TextPrimaryBrush : Theme.TextMutedBrush

        contentItem: Row {
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                width: 10
                height: 10
                strokeWidth: 2.6
                path: Icons.chevronDown
                colour: heading.foreground
                rotation: expander.expanded ? 0 : -90
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: heading.text
                font: heading.font
                color: heading.foreground
            }
        }
        background: Rectangle {
            radius: 6
            color: heading.hovered ? Theme.C_1B212B : "transparent"
        }
    }
    Item {
        id: body
        objectName: "ExpanderContent"
        y: heading.height + expander.spacing
        width: parent.width
        height: childrenRect.height
        visible: expander.expanded
    }
}
