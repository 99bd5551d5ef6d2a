import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// "Add multiple folders": the folders with frames below one root, with their frame counts, a filter, ticking the
// shown ones, and Add folders. It closes by its buttons and keys only.
ModalCard {
    id: picker
    required property QtObject viewModel
    readonly property QtObject model: viewModel.FolderPicker

    shown: model.IsVisible
    cardName: "FolderPickerCard"
    cardWidth: 640
    padding: 20

    deferred: Component {
        ColumnLayout {
            anchors.fill: parent
            implicitHeight: 520
            spacing: 12
            VText {
                text: "Add multiple folders"
                size: 15
                font.weight: Font.Bold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                SectionLabel {
                    Layout.rightMargin: 10
                    text: "ROOT"
                }
                VText {
                    objectName: "FolderPickerRoot"
                    Layout.fillWidth: true
                    text: picker.model.RootPath
                    elide: Text.ElideMiddle
                    ToolTip.visible: rootHover.hovered && text !== ""
                    ToolTip.text: text
                    HoverHandler { id: rootHover }
                }
                VButton {
                    objectName: "FolderPickerRootButton"
                    Layout.leftMargin: 8
                    text: "Choose root…"
                    onClicked: rootDialog.open()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                VTextField {
                    objectName: "FolderPickerFilter"
                    Layout.fillWidth: true
                    placeholderText: "Filter, e.g. M31  or  2026-09"
                    text: picker.model.Filter
                    onTextEdited: picker.model.Filter = text
                }
                VButton {
                    Layout.leftMargin: 8
                    text: "Tick shown"
                    onClicked: picker.model.SelectShownCommand.Run("all")
                }
                VButton {
                    Layout.leftMargin: 6
                    text: "Clear shown"
                    onClicked: picker.model.SelectShownCommand.Run("none")
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: "transparent"
                border.width: 1
                border.color: Theme.C_1B212B
                radius: 6
                ListView {
                    id: folders
                    objectName: "FolderPickerList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    model: picker.model.Folders
                    ScrollBar.vertical: VScrollBar {}
                    delegate: RowLayout {
                        required property var item
                        width: folders.width
                        spacing: 8
                        VCheckBox {
                            Layout.leftMargin: 8
                            checked: parent.item.IsChecked
                            onToggled: parent.item.IsChecked = checked
                        }
                        VText {
                            Layout.fillWidth: true
                            text: parent.item.RelativePath
                            elide: Text.ElideMiddle
                            ToolTip.visible: folderHover.hovered
                            ToolTip.text: parent.item.FullPath
                            HoverHandler { id: folderHover }
                        }
                        Muted {
                            Layout.rightMargin: 10
                            text: parent.item.FrameLabel
                        }
                    }
                }
                Muted {
                    anchors.fill: parent
                    anchors.margins: 20
                    visible: picker.model.Message !== ""
                    text: picker.model.Message
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Muted {
                        text: picker.model.SelectionSummary
                        size: 13
                    }
                    Muted { text: "↑/↓ move · Shift extends · Space ticks · Enter adds · Esc closes" }
                }
                VButton {
                    objectName: "FolderPickerCancelButton"
                    text: "Cancel"
                    onClicked: picker.model.CancelCommand.Run()
                }
                VButton {
                    objectName: "FolderPickerAddButton"
                    Layout.leftMargin: 8
                    kind: "accent"
                    text: "Add folders"
                    enabled: picker.model.HasSelection
                    onClicked: picker.model.AcceptCommand.Run()
                }
            }
            FolderDialog {
                id: rootDialog
                title: "Choose the root folder"
                options: FolderDialog.DontUseNativeDialog
                onAccepted: picker.model.SetRoot(decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//, "")))
            }
        }
    }
}
