import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The frame of an inspector card: a rounded group whose header's fold button opens the card (which folds the
// tab's other cards) or folds it, with room beside it for the card's links, and the card's rows below while it is
// open. `key` is the card's key for the model, `objectName` its name in PascalCase with "Card".
Rectangle {
    id: card
    required property QtObject controller
    required property string key
    required property string title
    required property bool open
    // A tip of the title's own, beside the fold button's.
    property string titleTip: ""
    // The card's rows, shown while it is open.
    default property alias rows: body.data
    // What the header holds beside the fold button (links such as "Reset"), shown while folded too.
    property alias links: linkRow.data
    property real spacing: 4

    color: Theme.C_11151D
    border.color: Theme.C_1B212B
    border.width: 1
    radius: 8
    implicitHeight: column.implicitHeight + 20

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: card.spacing

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            VButton {
                objectName: card.objectName.replace(/Card$/, "FoldButton")
                kind: "menuitem"
                Layout.fillWidth: true
                topPadding: 2
                bottomPadding: 2
                leftPadding: 0
                rightPadding: 0
                ToolTip.visible: hovered
                ToolTip.text: "Click to open or fold; opening it folds the tab's other cards"
                onClicked: card.controller.OnFoldTool(card.key)
                contentItem: Row {
                    spacing: 6
                    Muted { text: card.open ? "▾" : "▸"; size: 12; anchors.verticalCenter: parent.verticalCenter }
                    SectionLabel {
                        text: card.title
                        anchors.verticalCenter: parent.verticalCenter
                        ToolTip.visible: card.titleTip !== "" && titleHover.hovered
                        ToolTip.text: card.titleTip
                        HoverHandler { id: titleHover }
                    }
                }
            }
            Row {
                id: linkRow
                spacing: 12
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            visible: card.open
            spacing: card.spacing
        }
    }
}
