import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The crash card: what happened, where the report lies, and Close, Open folder and Copy report. It lies above
// everything and closes only by its buttons and Esc.
ModalCard {
    id: crash
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject prompts: viewModel.Prompts

    shown: prompts.CrashVisible
    cardName: "CrashCard"
    cardWidth: 500
    padding: 23

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        spacing: 14

        Text {
            objectName: "CrashTitle"
            Layout.fillWidth: true
            text: crash.prompts.CrashTitle
            color: Theme.TextPrimaryBrush
            font.pixelSize: 18
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "CrashMessage"
            Layout.fillWidth: true
            text: crash.prompts.CrashMessage
            color: Theme.C_C9D3DD
            font.pixelSize: 13
            lineHeight: 20
            lineHeightMode: Text.FixedHeight
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            SectionLabel { text: "Report" }
            TextEdit {
                objectName: "CrashReportPath"
                Layout.fillWidth: true
                text: crash.prompts.CrashReportPath
                readOnly: true
                selectByMouse: true
                color: Theme.TextMutedBrush
                selectionColor: Theme.AccentBrush
                font.pixelSize: 12
                wrapMode: TextEdit.WrapAnywhere
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 4
            spacing: 8
            VButton {
                objectName: "CrashCloseButton"
                text: "Close"
                onClicked: crash.prompts.CloseCrashCommand.Run()
            }
            VButton {
                objectName: "CrashOpenFolderButton"
                text: "Open folder"
                onClicked: crash.prompts.OpenCrashFolderCommand.Run()
            }
            VButton {
                id: copy
                objectName: "CopyCrashButton"
                // How long each press shows "Copied"; a later press does not put off an earlier one's return.
                property int copiedFor: 1500
                kind: "accent"
                text: "Copy report"
                onClicked: {
                    crash.controller.CopyCrashReport()
                    text = "Copied"
                    backLater.createObject(copy, { interval: copiedFor })
                }
                Component {
                    id: backLater
                    Timer {
                        running: true
                        onTriggered: {
                            copy.text = "Copy report"
                            destroy()
                        }
                    }
                }
            }
        }
    }
}
