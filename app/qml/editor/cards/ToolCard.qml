import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The frame of a Tools-tab card: the whole header is the fold button, with the card's title and, at its end, the
// badge that says what does the work; the rows below while the card is open. A dimmed card (nothing can do its
// work yet) stays foldable. Items are named after the card: <Name>FoldButton, <Name>Badge for `objectName`
// "<Name>Card".
Rectangle {
    id: card
    required property QtObject controller
    required property string key
    required property string title
    required property bool open
    property string badge: ""
    // Nothing can do the card's work: the card is shown faded.
    property bool dimmed: false
    default property alias rows: body.data

    readonly property string baseName: objectName.replace(/Card$/, "")

    color: Theme.C_11151D
    border.color: Theme.C_1B212B
    border.width: 1
    radius: 8
    opacity: dimmed ? 0.55 : 1
    implicitHeight: column.implicitHeight + 20

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 6

        VButton {
            objectName: card.baseName + "FoldButton"
            kind: "menuitem"
            Layout.fillWidth: true
            topPadding: 2
            bottomPadding: 2
            leftPadding: 0
            rightPadding: 0
            ToolTip.visible: hovered
            ToolTip.text: "Click to fold or unfold"
            onClicked: card.controller.OnFoldTool(card.key)
            contentItem: RowLayout {
                spacing: 6
                Muted { text: card.open ? "▾" : "▸"; size: 12; Layout.alignment: Qt.AlignVCenter }
                SectionLabel {
                    text: card.title
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                }
                Rectangle {
                    visible: card.badge !== ""
                    color: Theme.C_1B212B
                    radius: 4
                    implicitWidth: badgeText.implicitWidth + 12
                    implicitHeight: badgeText.implicitHeight + 4
                    Layout.alignment: Qt.AlignVCenter
                    VText {
                        id: badgeText
                        objectName: card.baseName + "Badge"
                        anchors.centerIn: parent
                        kind: "muted"
                        size: 10.5
                        text: card.badge
                    }
                }
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            visible: card.open
            spacing: 6
        }
    }
}
