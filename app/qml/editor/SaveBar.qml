import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The last row of the inspector, under every tab: the editor's status line and the ways out of the editor: save
// the picture, copy it, keep it as a project, save the linear layers and copies of the stacks it is made from. The buttons work only
// while the editor is idle; the pickers start where the controller says and hand their choice to it.
Rectangle {
    id: bar
    objectName: "SaveBar"
    required property QtObject controller
    required property QtObject viewModel
    readonly property QtObject saving: controller.Saving
    color: "transparent"
    implicitHeight: column.implicitHeight + 22

    Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.C_1B212B }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.topMargin: 10
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        spacing: 8

        VText {
            objectName: "SaveStatusText"
            kind: bar.viewModel.StatusIsError ? "warn" : "muted"
            size: 12
            text: bar.viewModel.Status
            visible: !bar.viewModel.Busy && text !== ""
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        VButton {
            id: savePictureButton
            objectName: "SavePictureButton"
            kind: "accent"
            text: "Save picture\u2026"
            enabled: bar.viewModel.Idle
            Layout.fillWidth: true
            ToolTip.visible: hovered
            ToolTip.text: "JPEG, JPEG XL or a 16-bit TIFF, at full size (Ctrl+S)"
            onClicked: savePictureDialog.openIn(bar.saving.StartFolder, bar.saving.PictureFileName)
            // Ctrl+S does what the button does, while the button could be pressed and its dialog is closed.
            Connections {
                target: bar.controller
                function onSavePictureRequested() {
                    if (savePictureButton.enabled && !savePictureDialog.visible)
                        savePictureButton.clicked()
                }
            }
        }
        VButton {
            objectName: "CopyPictureButton"
            text: "Copy picture"
            enabled: bar.viewModel.Idle
            Layout.fillWidth: true
            ToolTip.visible: hovered
            ToolTip.text: "Put the picture on the clipboard, to paste into a post or a message"
            onClicked: bar.saving.OnCopyPicture()
        }
        RowLayout {
            spacing: 10
            Layout.fillWidth: true
            VButton {
                objectName: "SaveProjectButton"
                text: bar.viewModel.Saving.SaveProjectText
                enabled: bar.viewModel.Idle
                ToolTip.visible: hovered
                ToolTip.text: bar.viewModel.Saving.SaveProjectTip
                onClicked: bar.controller.Projects.OnSaveProject()
            }
            VText {
                objectName: "ProjectLineText"
                kind: "muted"
                size: 11
                text: bar.viewModel.Saving.ProjectLine
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                HoverHandler { id: projectLineHover }
                ToolTip.visible: projectLineHover.hovered && bar.viewModel.Saving.HasProject
                ToolTip.text: bar.viewModel.Saving.ProjectFolder
            }
        }
        VButton {
            objectName: "SaveLayersLink"
            kind: "link"
            text: "Save the linear layers (FITS or TIFF)\u2026"
            enabled: bar.viewModel.Idle
            Layout.alignment: Qt.AlignLeft
            ToolTip.visible: hovered
            ToolTip.text: "The picture, or the picture without stars and the stars alone, as unstretched FITS or 32-bit float TIFF files for another program"
            onClicked: saveLayersDialog.openIn(bar.saving.StartFolder, bar.viewModel.Saving.LayersFileName)
        }
        VButton {
            objectName: "SaveStacksLink"
            kind: "link"
            text: bar.viewModel.Saving.SaveStacksText
            visible: bar.viewModel.Saving.HasStackFiles
            enabled: bar.viewModel.Idle
            Layout.alignment: Qt.AlignLeft
            ToolTip.visible: hovered
            ToolTip.text: "Copies of the stack FITS files the picture is made from, every filter's, into a folder you choose, as they came from stacking"
            onClicked: saveStacksDialog.openIn(bar.saving.StartFolder)
        }
    }

    VSaveDialog {
        id: savePictureDialog
        objectName: "SavePictureDialog"
        title: "Save the picture"
        defaultSuffix: "jpg"
        nameFilters: bar.saving.PictureFileTypes
        onChosen: (file) => bar.saving.OnSave(file)
    }
    VSaveDialog {
        id: saveLayersDialog
        objectName: "SaveLayersDialog"
        title: "Save the linear layers"
        defaultSuffix: "fits"
        nameFilters: ["FITS image (*.fits *.fit *.fts)", "TIFF image (32-bit float) (*.tif *.tiff)"]
        onChosen: (file) => bar.saving.OnSaveLayers(file)
    }
    VFolderDialog {
        id: saveStacksDialog
        objectName: "SaveStacksDialog"
        title: "Choose the folder to save the stacks in"
        onChosen: (folder) => bar.saving.OnSaveStacks(folder)
    }
}
