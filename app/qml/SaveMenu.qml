import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The viewer's Save menu under its button: the picture as shown (with its annotations) saved or copied, and the
// stack itself saved while one is shown. Each row closes the menu first; the dialogs hand the chosen file to the
// view model, which saves it off the UI thread and reports on the status line.
Flyout {
    id: menu
    required property QtObject viewModel
    readonly property QtObject save: viewModel.Save

    function openUnder(button) {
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

    // As wide as its rows: a press on a row's part outside the pop-up would close it without acting.
    contentWidth: rows.width

    ColumnLayout {
        id: rows
        // The menu as the window's probe sees it: the pop-up itself is no item of the window.
        objectName: "SaveMenu"
        spacing: 1
        width: Math.max(250, implicitWidth)

        MenuRow {
            objectName: "SavePictureMenuItem"
            text: "Save picture\u2026"
            tip: "The picture as shown, with its annotations (JPEG or PNG). Press 1:1 first for the full size."
            onClicked: {
                menu.close()
                savePictureDialog.openNear(menu.viewModel.Scan.FolderPath, menu.save.SuggestedPictureFileName() + ".jpg")
            }
        }
        MenuRow {
            objectName: "CopyPictureMenuItem"
            text: "Copy picture"
            tip: "Copy the picture as shown, with its annotations, to the clipboard"
            onClicked: {
                menu.close()
                menu.save.CopyPicture()
            }
        }
        MenuRow {
            objectName: "SaveStackMenuItem"
            text: "Save stack\u2026"
            visible: menu.viewModel.ShownStack.StackShown
            tip: "The stack itself: 32-bit FITS with its sky solution, or full-size JPEG / JPEG XL (no annotations)"
            onClicked: {
                menu.close()
                saveStackDialog.openNear(menu.viewModel.Scan.FolderPath, menu.save.SuggestedStackFileName())
            }
        }
    }

    VSaveDialog {
        id: savePictureDialog
        objectName: "SaveShownPictureDialog"
        title: menu.save.PictureDialogTitle
        defaultSuffix: "jpg"
        nameFilters: menu.save.PictureFileTypes
        onChosen: (file) => menu.save.SavePictureAsync(file)
    }
    VSaveDialog {
        id: saveStackDialog
        objectName: "SaveStackDialog"
        title: menu.save.StackDialogTitle
        defaultSuffix: "fits"
        nameFilters: menu.save.StackFileTypes
        onChosen: (file) => menu.save.SaveStackAsync(file)
    }
}
