import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Where a set of frames is moved: into a subfolder beside each frame, into another folder keeping the folder
// structure, or all into one folder; what would move where, and why not. It closes by its buttons and Esc only.
ModalCard {
    id: move
    required property QtObject viewModel
    readonly property QtObject panel: viewModel.Move

    shown: panel.IsMoveVisible
    cardName: "MoveCard"
    cardWidth: 560
    padding: 20

    deferred: Component {
        ColumnLayout {
            anchors.fill: parent
            spacing: 10
            VText {
                objectName: "MoveTitle"
                Layout.fillWidth: true
                text: move.panel.MoveTitle
                size: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            RadioButton {
                objectName: "MoveToSubfolderRadio"
                text: "Into a subfolder beside each frame"
                checked: move.panel.MoveToSubfolder
                onToggled: move.panel.MoveToSubfolder = checked
            }
            RowLayout {
                Layout.leftMargin: 28
                enabled: move.panel.MoveToSubfolder
                spacing: 8
                Muted {
                    text: "Subfolder name"
                    size: 13
                }
                VTextField {
                    objectName: "MoveSubfolderBox"
                    Layout.preferredWidth: 180
                    text: move.panel.MoveSubfolder
                    onTextEdited: move.panel.MoveSubfolder = text
                }
            }
            RadioButton {
                objectName: "MoveToTreeRadio"
                text: "Into another folder, keeping the folder structure"
                checked: move.panel.MoveToTree
                onToggled: move.panel.MoveToTree = checked
            }
            RadioButton {
                objectName: "MoveToFlatRadio"
                text: "All into one folder"
                checked: move.panel.MoveToFlat
                onToggled: move.panel.MoveToFlat = checked
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 28
                enabled: !move.panel.MoveToSubfolder
                spacing: 8
                VTextField {
                    objectName: "MoveRootBox"
                    Layout.fillWidth: true
                    placeholderText: "Destination folder"
                    text: move.panel.MoveRoot
                    onTextEdited: move.panel.MoveRoot = text
                }
                VButton {
                    objectName: "MoveRootBrowseButton"
                    text: "Browse…"
                    onClicked: rootDialog.openNear("")
                }
            }
            Muted {
                objectName: "MovePreview"
                Layout.fillWidth: true
                visible: move.panel.MovePreview !== ""
                text: move.panel.MovePreview
                lineHeight: 15
                lineHeightMode: Text.FixedHeight
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "MoveError"
                Layout.fillWidth: true
                visible: move.panel.MoveError !== ""
                text: move.panel.MoveError
                color: Theme.BadBrush
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                VButton {
                    objectName: "MoveCancelButton"
                    text: "Cancel"
                    enabled: !move.panel.IsMoving
                    onClicked: move.panel.CancelMoveCommand.Run()
                }
                VButton {
                    objectName: "MoveConfirmButton"
                    kind: "accent"
                    text: "Move"
                    enabled: !move.panel.IsMoving
                    onClicked: move.panel.ConfirmMoveCommand.Run()
                }
            }
            VFolderDialog {
                id: rootDialog
                objectName: "MoveRootDialog"
                title: "Choose the destination folder"
                onChosen: (folder) => move.panel.TakeBrowsedRoot(decodeURIComponent(folder.toString().replace(/^file:\/\//, "")))
            }
        }
    }
}
