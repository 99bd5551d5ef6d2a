import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The pictures whose stars can be laid over this one: the source's other colour pictures of the target, then a
// file of the same field and size. Shown under the button that opens it, its rows made anew from the model's
// choices each time it opens; a row hides the menu and then starts its run.
Flyout {
    id: menu
    objectName: "StarsFromMenu"
    required property QtObject controller
    required property QtObject viewModel
    // The choices as they were when the menu opened.
    property var choices: []

    function openUnder(button) {
        choices = viewModel.StarsChoices
        parent = button
        x = 0
        y = button.height
        open()
    }

    component MenuRow: VButton {
        id: rowButton
        property string tip: ""
        kind: "menuitem"
        Layout.fillWidth: true
        ToolTip.visible: hovered && tip !== ""
        ToolTip.text: tip
        contentItem: VText {
            text: rowButton.text
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    ColumnLayout {
        // The menu as the window's probe sees it: the pop-up itself is no item of the window.
        objectName: "StarsFromMenu"
        spacing: 1
        width: Math.min(420, Math.max(260, implicitWidth))

        SectionLabel {
            objectName: "StarsFromHeading"
            text: "STARS FROM"
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 4
            Layout.bottomMargin: 4
        }
        Repeater {
            model: menu.choices
            delegate: MenuRow {
                required property var modelData
                required property int index
                objectName: "StarsFromItem"
                text: modelData.Label
                tip: modelData.Detail
                onClicked: {
                    menu.close()
                    menu.controller.OnStarsFromChoice(index)
                }
            }
        }
        Muted {
            objectName: "StarsFromNoChoicesText"
            visible: !menu.viewModel.HasStarsChoices
            text: "No other color picture of this target can be made from its stacks."
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
            Layout.maximumWidth: 400
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 2
            Layout.bottomMargin: 6
        }
        MenuRow {
            objectName: "StarsFromFileItem"
            text: "A file…"
            tip: "A FITS, XISF or TIFF of the same field and size"
            onClicked: {
                menu.close()
                starsFromFileDialog.open()
            }
        }
    }

    VOpenDialog {
        id: starsFromFileDialog
        objectName: "StarsFromFileDialog"
        title: "The picture to take the stars from"
        nameFilters: ["Pictures (*.fits *.fit *.fts *.xisf *.tif *.tiff)"]
        onChosen: file => menu.controller.OnStarsFromFile(file)
    }
}
