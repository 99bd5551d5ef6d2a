import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// "Masters for the stacks": before the workflows start, a card per filter stack still to make with its frames, a
// colour camera's filter type and its four masters; "Add files…", "Find in folder…", Cancel and Start. Esc and the
// close box cancel. It holds no state of its own: the model answers and the opener closes it.
ApplicationWindow {
    id: mastersWindow
    required property QtObject viewModel
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1
    readonly property QtObject vm: viewModel

    title: vm.Title
    width: 820
    height: 600
    minimumWidth: 560
    minimumHeight: 360
    modality: Qt.ApplicationModal
    color: Theme.C_0A0D13
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.base: Theme.C_0C1017
    palette.button: Theme.C_1A2029
    palette.buttonText: Theme.TextPrimaryBrush
    palette.window: Theme.PanelBgBrush
    palette.highlight: Theme.AccentBrush
    palette.highlightedText: Theme.C_FFFFFF

    // The close box answers as Cancel does; after an answer the model ignores it.
    onClosing: mastersWindow.vm.Cancel()
    Component.onCompleted: mastersWindow.vm.Opened()

    Shortcut {
        sequence: "Esc"
        onActivated: mastersWindow.vm.Cancel()
    }

    Item {
        objectName: "Scaler"
        width: parent.width / mastersWindow.scaling
        height: parent.height / mastersWindow.scaling
        scale: mastersWindow.scaling
        transformOrigin: Item.TopLeft

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                Layout.topMargin: 18
                Layout.bottomMargin: 12
                spacing: 6
                VText {
                    objectName: "MastersHeading"
                    text: "Masters for the stacks"
                    size: 16
                    font.weight: 600
                }
                VText {
                    objectName: "MastersIntro"
                    Layout.fillWidth: true
                    text: mastersWindow.vm.Intro
                    wrapMode: Text.WordWrap
                    size: 12.5
                    color: Theme.C_AEB8C4
                }
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    Repeater {
                        model: mastersWindow.vm.Rows
                        delegate: WorkflowMastersCard {
                            required property QtObject modelData
                            required property int index
                            Layout.fillWidth: true
                            row: modelData
                            onPerNight: mastersWindow.vm.OpenPerNight(index)
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 14
                implicitHeight: footer.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.C_1B212B
                }
                RowLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.leftMargin: 22
                    anchors.rightMargin: 22
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    spacing: 0
                    VButton {
                        objectName: "MastersAddFilesButton"
                        text: "Add files…"
                        enabled: !mastersWindow.vm.Adding
                        onClicked: addFilesDialog.open()
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Pick master dark, flat, dark flat or bias files (FITS or XISF); they are remembered for next time"
                    }
                    VButton {
                        objectName: "MastersFindButton"
                        Layout.leftMargin: 8
                        text: "Find in folder…"
                        enabled: !mastersWindow.vm.Adding
                        onClicked: findDialog.openNear("")
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Look through a folder and its subfolders for master darks, flats, dark flats and biases"
                    }
                    VText {
                        objectName: "MastersNote"
                        Layout.fillWidth: true
                        Layout.leftMargin: 12
                        Layout.rightMargin: 12
                        Layout.alignment: Qt.AlignVCenter
                        text: mastersWindow.vm.Note
                        wrapMode: Text.WordWrap
                        size: 12
                        color: Theme.C_AEB8C4
                    }
                    VButton {
                        objectName: "MastersCancelButton"
                        Layout.minimumWidth: 90
                        text: "Cancel"
                        onClicked: mastersWindow.vm.Cancel()
                    }
                    VButton {
                        objectName: "MastersStartButton"
                        Layout.leftMargin: 8
                        Layout.minimumWidth: 110
                        kind: "accent"
                        text: "Start"
                        onClicked: mastersWindow.vm.Start()
                    }
                }
            }
        }
    }

    VOpenDialog {
        id: addFilesDialog
        objectName: "MastersAddFilesDialog"
        title: "Choose master dark, flat, dark flat or bias files"
        multiple: true
        nameFilters: ["FITS or XISF (*.fit *.fits *.fts *.xisf)"]
        onChosenFiles: files => mastersWindow.vm.AddFiles(files)
    }

    VFolderDialog {
        id: findDialog
        objectName: "MastersFindDialog"
        title: "Choose the folder with your master dark, flat, dark flat and bias frames"
        onChosen: (folder) => mastersWindow.vm.FindInFolder(folder)
    }

    NightMastersWindow {
        id: perNight
        transientParent: mastersWindow
        uiScale: mastersWindow.scaling
        viewModel: mastersWindow.vm.PerNight
        onDone: mastersWindow.vm.ClosePerNight()
    }
}
