import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The confirm card: the view model's question with Cancel, an optional second action and the main action (in the
// danger look when it destroys something), over a backdrop that takes every press.
Rectangle {
    id: backdrop
    required property QtObject viewModel
    // The window this card is in: the question shows only in the window that asked it.
    property string window: "main"
    color: Theme.C_B0000000
    visible: viewModel.Prompts.IsConfirmVisible && viewModel.Prompts.ConfirmWindow === window

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    Card {
        objectName: "ConfirmCard"
        anchors.centerIn: parent
        width: 460
        implicitHeight: column.implicitHeight + 40

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            Text {
                Layout.fillWidth: true
                text: backdrop.viewModel.Prompts.ConfirmTitle
                color: Theme.TextPrimaryBrush
                font.pixelSize: 15
                font.weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: backdrop.viewModel.Prompts.ConfirmMessage
                color: Theme.C_C9D3DD
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                VButton {
                    objectName: "ConfirmCancelButton"
                    text: "Cancel"
                    onClicked: backdrop.viewModel.Prompts.CancelConfirmCommand.Run()
                }
                VButton {
                    objectName: "ConfirmSecondButton"
                    text: backdrop.viewModel.Prompts.ConfirmSecondText
                    visible: backdrop.viewModel.Prompts.HasConfirmSecond
                    onClicked: backdrop.viewModel.Prompts.ConfirmSecondCommand.Run()
                }
                VButton {
                    objectName: "ConfirmActionButton"
                    kind: backdrop.viewModel.Prompts.IsConfirmDestructive ? "danger" : "accent"
                    text: backdrop.viewModel.Prompts.ConfirmActionText
                    onClicked: backdrop.viewModel.Prompts.ConfirmCommand.Run()
                }
            }
        }
    }
}
