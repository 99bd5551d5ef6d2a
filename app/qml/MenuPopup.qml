import QtQuick
import QtQuick.Controls
import Veldrin

// The one pop-up that draws every menu built in code (a MenuModel): entries with their hints and side buttons,
// muted headings and notes, separators. It lies over the whole scaled content, so it follows the interface scale,
// opens at the pointer (kept inside the window) and closes on a press outside it or once an entry acted.
Item {
    id: popup
    objectName: "MenuPopup"
    property QtObject menu: null
    property real minimumWidth: 230
    // The room the widest entry asks for (its label, hint and side buttons), taken as the entries are made.
    property real widest: 0
    readonly property bool opened: menu !== null && visible

    visible: false

    // Shows the menu with its top left corner at the point (in this item's coordinates).
    function open(model, x, y) {
        if (!model)
            return
        widest = 0
        menu = model
        panel.x = Math.max(0, Math.min(x, width - panel.width))
        panel.y = Math.max(0, Math.min(y, height - panel.height))
        visible = true
        panel.x = Math.max(0, Math.min(x, width - panel.width))
        panel.y = Math.max(0, Math.min(y, height - panel.height))
        panel.forceActiveFocus()
    }
    function close() {
        visible = false
        menu = null
    }

    Connections {
        target: popup.menu
        function onClosed() { popup.close() }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: popup.close()
    }

    Card {
        id: panel
        width: Math.max(popup.minimumWidth, popup.widest + 8)
        height: entries.implicitHeight + 8
        radius: 8
        focus: true
        Keys.onEscapePressed: popup.close()
        // Presses inside the menu stay in it.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }

        Column {
            id: entries
            x: 4
            y: 4
            width: panel.width - 8
            spacing: 1
            Repeater {
                model: popup.menu
                delegate: Loader {
                    id: menuItem
                    required property int index
                    required property string kind
                    required property string text
                    required property string hint
                    required property string toolTip
                    required property bool enabled
                    required property var sides
                    width: entries.width
                    sourceComponent: kind === "separator" ? separator : kind === "heading" ? heading
                        : kind === "note" ? note : entry

                    Component {
                        id: separator
                        Item {
                            implicitHeight: 9
                            Rectangle { y: 4; width: parent.width; height: 1; color: Theme.C_222A36 }
                        }
                    }
                    Component {
                        id: heading
                        Muted {
                            Component.onCompleted: popup.widest = Math.max(popup.widest, implicitWidth)
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 4
                            bottomPadding: 4
                            text: menuItem.text
                        }
                    }
                    Component {
                        id: note
                        Muted {
                            leftPadding: 10
                            rightPadding: 10
                            topPadding: 4
                            bottomPadding: 6
                            wrapMode: Text.Wrap
                            text: menuItem.text
                        }
                    }
                    Component {
                        id: entry
                        Row {
                            readonly property real need: main.implicitWidth + extras.width
                            onNeedChanged: popup.widest = Math.max(popup.widest, need)
                            Component.onCompleted: popup.widest = Math.max(popup.widest, need)
                            VButton {
                                id: main
                                objectName: "MenuEntry"
                                kind: "menuitem"
                                width: entries.width - extras.width
                                text: menuItem.text
                                enabled: menuItem.enabled
                                focusPolicy: Qt.NoFocus
                                contentItem: Item {
                                    implicitWidth: label.implicitWidth + (hintText.visible ? hintText.implicitWidth + 18 : 0)
                                    implicitHeight: label.implicitHeight
                                    Text {
                                        id: label
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: menuItem.text
                                        font.pixelSize: 13
                                        color: menuItem.enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
                                    }
                                    Text {
                                        id: hintText
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: menuItem.hint !== ""
                                        text: menuItem.hint
                                        opacity: 0.55
                                        font.pixelSize: 13
                                        color: Theme.TextPrimaryBrush
                                    }
                                }
                                onClicked: popup.menu.Trigger(menuItem.index, -1)
                            }
                            Row {
                                id: extras
                                Repeater {
                                    model: menuItem.sides
                                    VButton {
                                        required property var modelData
                                        required property int index
                                        kind: "menuitem"
                                        opacity: 0.85
                                        text: modelData.Text
                                        focusPolicy: Qt.NoFocus
                                        ToolTip.visible: hovered && modelData.ToolTip !== ""
                                        ToolTip.text: modelData.ToolTip
                                        onClicked: popup.menu.Trigger(menuItem.index, index)
                                    }
                                }
                            }
                            // The entry's tooltip, also while it is disabled (a disabled button takes no hover).
                            HoverHandler { id: entryHover }
                            ToolTip {
                                visible: entryHover.hovered && menuItem.toolTip !== ""
                                text: menuItem.toolTip
                                delay: 400
                            }
                        }
                    }
                }
            }
        }
    }
}
