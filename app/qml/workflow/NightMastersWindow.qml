import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// "Masters per night" over the masters dialog: one stack's nights with their four masters each. Every pick is
// stored at once, so there is no Cancel: Done, Esc and the close box all keep what was chosen. Shown while its model
// is set.
Window {
    id: nightsWindow
    property QtObject viewModel: null
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1
    signal done()

    title: "Masters per night"
    width: 980
    height: 520
    // Centred over the masters dialog that opens it, not in the screen's corner.
    x: transientParent ? transientParent.x + (transientParent.width - width) / 2 : 0
    y: transientParent ? transientParent.y + (transientParent.height - height) / 2 : 0
    minimumWidth: 720
    minimumHeight: 300
    modality: Qt.ApplicationModal
    color: Theme.C_0A0D13
    visible: viewModel !== null
    onClosing: nightsWindow.done()

    Shortcut {
        sequence: "Esc"
        onActivated: nightsWindow.done()
    }

    Item {
        objectName: "Scaler"
        width: parent.width / nightsWindow.scaling
        height: parent.height / nightsWindow.scaling
        scale: nightsWindow.scaling
        transformOrigin: Item.TopLeft
        visible: nightsWindow.viewModel !== null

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
                    objectName: "NightMastersHeading"
                    text: nightsWindow.viewModel ? nightsWindow.viewModel.Heading : ""
                    size: 16
                    font.weight: 600
                }
                VText {
                    objectName: "NightMastersIntro"
                    Layout.fillWidth: true
                    text: nightsWindow.viewModel ? nightsWindow.viewModel.Intro : ""
                    wrapMode: Text.WordWrap
                    size: 12.5
                    color: Theme.C_AEB8C4
                }
                VText {
                    objectName: "NightMastersFixedNote"
                    Layout.fillWidth: true
                    visible: nightsWindow.viewModel !== null && nightsWindow.viewModel.HasFixedNote
                    text: nightsWindow.viewModel ? nightsWindow.viewModel.FixedNote : ""
                    wrapMode: Text.WordWrap
                    size: 12.5
                    color: Theme.WarnBrush
                }
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                contentWidth: availableWidth
                NightMastersTable {
                    width: parent.width
                    rows: nightsWindow.viewModel ? nightsWindow.viewModel.Nights : []
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 14
                implicitHeight: doneButton.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.C_1B212B
                }
                VButton {
                    id: doneButton
                    objectName: "NightMastersDoneButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 22
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(110, implicitWidth)
                    kind: "accent"
                    text: "Done"
                    onClicked: nightsWindow.done()
                }
            }
        }
    }
}
