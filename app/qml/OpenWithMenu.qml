import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// "Open with" under its button: the outside programs found, which are handed the stack or the frame on screen. Its
// reason note is read anew each time it opens; a row hides the menu and then hands the file on.
Flyout {
    id: menu
    required property QtObject viewModel
    readonly property QtObject shown: viewModel.ShownStack
    // Why there is no file to hand on, as it was when the menu opened.
    property string reason: ""

    function openUnder(button) {
        reason = shown.OpenWithReason()
        parent = button
        x = 0
        y = button.height
        open()
    }

    ColumnLayout {
        // The menu as the window's probe sees it: the pop-up itself is no item of the window.
        objectName: "OpenWithMenu"
        spacing: 1
        width: Math.min(420, Math.max(250, implicitWidth))

        SectionLabel {
            objectName: "OpenWithHeading"
            text: menu.shown.OpenWithHeading
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 4
            Layout.bottomMargin: 4
        }
        Muted {
            objectName: "OpenWithNote"
            visible: text !== ""
            text: menu.shown.OpenWithNote
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Layout.maximumWidth: 400
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 2
            Layout.bottomMargin: 6
        }
        Repeater {
            model: menu.shown.OpenWithApps
            delegate: VButton {
                id: appRow
                required property string modelData
                required property int index
                objectName: "OpenWithItem"
                kind: "menuitem"
                text: modelData
                Layout.fillWidth: true
                contentItem: VText {
                    text: appRow.text
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: {
                    menu.close()
                    menu.shown.OpenWithAsync(index)
                }
            }
        }
        Muted {
            objectName: "OpenWithReason"
            visible: menu.reason !== ""
            text: menu.reason
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Layout.maximumWidth: 400
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 4
            Layout.bottomMargin: 6
        }
    }
}
