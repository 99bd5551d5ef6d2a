import QtQuick
import QtQuick.Controls
import Veldrin

// The program's menu ("☰"), at the right end of the top bar: the desktop has no application menu of its own.
// The night-vision mark follows the saved setting at once; the colours change at the next start.
VButton {
    id: menuButton
    required property QtObject viewModel
    signal settings()

    objectName: "AppMenuButton"
    kind: "tool"
    focusPolicy: Qt.NoFocus
    text: "☰"
    size: 15
    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: "Menu"
    onClicked: menu.visible ? menu.close() : menu.popup(menuButton, menuButton.width - menu.width, menuButton.height)

    Menu {
        id: menu
        MenuItem {
            objectName: "AboutMenuItem"
            text: "About Veldrin"
            onTriggered: menuButton.viewModel.Prompts.OpenAboutCommand.Run()
        }
        MenuItem {
            objectName: "NightVisionMenuItem"
            text: "Night Vision (red)"
            checkable: true
            checked: menuButton.viewModel.Prompts.NightVisionSaved
            onTriggered: menuButton.viewModel.Prompts.ToggleNightVisionCommand.Run()
        }
        MenuItem {
            objectName: "MyStacksMenuItem"
            text: "My Stacks"
            onTriggered: menuButton.viewModel.Frames.SetViewCommand.Run("stacks")
        }
        MenuSeparator {}
        MenuItem {
            objectName: "SettingsMenuItem"
            text: "Settings…  Ctrl+,"
            onTriggered: menuButton.settings()
        }
    }
}
