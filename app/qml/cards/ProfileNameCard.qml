import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The name the current thresholds are saved under. It opens with the caret in the name box and the text selected;
// Enter saves, Esc cancels, a refused name shows its reason in place.
ModalCard {
    id: naming
    required property QtObject viewModel
    readonly property QtObject panel: viewModel.Screening

    shown: panel.IsProfileNameVisible
    cardName: "ProfileNameCard"
    cardWidth: 420
    padding: 20
    onShownChanged: if (shown) {
        nameBox.forceActiveFocus()
        nameBox.selectAll()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        VText {
            text: "Save screening profile"
            size: 15
            font.weight: Font.Bold
        }
        Muted {
            Layout.fillWidth: true
            text: "Saves the current thresholds under a name. Saving under an existing name replaces that profile."
            size: 13
            wrapMode: Text.Wrap
        }
        VTextField {
            id: nameBox
            objectName: "ProfileNameBox"
            Layout.fillWidth: true
            placeholderText: "e.g. Namibia narrowband"
            text: naming.panel.ProfileNameInput
            onTextEdited: naming.panel.ProfileNameInput = text
        }
        Text {
            objectName: "ProfileNameError"
            Layout.fillWidth: true
            visible: naming.panel.ProfileNameError !== ""
            text: naming.panel.ProfileNameError
            color: Theme.BadBrush
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            VButton {
                objectName: "ProfileNameCancelButton"
                text: "Cancel"
                onClicked: naming.panel.CancelSaveProfileCommand.Run()
            }
            VButton {
                objectName: "ProfileNameSaveButton"
                kind: "accent"
                text: "Save"
                onClicked: naming.panel.ConfirmSaveProfileCommand.Run()
            }
        }
    }
}
