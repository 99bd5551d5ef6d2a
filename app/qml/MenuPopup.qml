import QtQuick
import QtQuick.Controls
import Veldrin

// The one pop-up that draws every menu built in code (a MenuModel): entries with their hints and side buttons,
// muted headings and notes, separators. It lies over the whole scaled content, so it follows the interface scale,
// opens at the pointer (kept inside the window) and closes on a press outside it or once an entry acted. The keyboard
// works it too: Down, Up and Tab walk its entries, Enter or Space chooses one, Esc closes it (the window's key
// filter leaves it every key).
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
        before = popup.Window.activeFocusItem
        panel.forceActiveFocus()
    }
    function close() {
        const restore = holdsFocus() && before && before.visible
        visible = false
        menu = null
        // The focus goes back where it was, unless what the entry opened has taken it.
        if (restore)
            before.forceActiveFocus()
        before = null
    }
    // What had the keyboard's focus before the menu opened.
    property Item before: null
    function holdsFocus() {
        for (let item = popup.Window.activeFocusItem; item; item = item.parent) {
            if (item === popup)
                return true
        }
        return false
    }
    // The entries the keyboard can choose, in their order.
    function choosable() {
        const buttons = []
        for (let i = 0; i < entries.children.length; ++i) {
            const row = entries.children[i].item
            const button = row && row.children.length > 0 ? row.children[0] : null
            if (button && button.objectName === "MenuEntry" && button.enabled)
                buttons.push(button)
        }
        return buttons
    }
    function chooseFocused() {
        const chosen = choosable().find(button => button.activeFocus)
        if (chosen)
            chosen.clicked()
    }
    // The entry delta places from the one with the focus (from none: the first going down, the last going up).
    function step(delta) {
        const buttons = choosable()
        if (buttons.length === 0)
            return
        const at = buttons.findIndex(button => button.activeFocus)
        const next = at < 0 ? (delta > 0 ? 0 : buttons.length - 1) : (at + delta + buttons.length) % buttons.length
        buttons[next].forceActiveFocus(Qt.TabFocusReason)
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
        Keys.onDownPressed: popup.step(1)
        Keys.onUpPressed: popup.step(-1)
        Keys.onTabPressed: popup.step(1)
        Keys.onBacktabPressed: popup.step(-1)
        Keys.onReturnPressed: popup.chooseFocused()
        Keys.onEnterPressed: popup.chooseFocused()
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
                                focusPolicy: Qt.TabFocus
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
