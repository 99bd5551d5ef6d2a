import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The welcome card: the eight features as tiles, one feature's details over them, the start tick, the links to the
// about card and the guide, and "Start scanning". A press on the dimmed area dismisses it; one inside never does.
ModalCard {
    id: welcome
    required property QtObject viewModel
    readonly property QtObject prompts: viewModel.Prompts

    shown: prompts.WelcomeVisible
    deep: true
    framed: false
    cardName: "WelcomeCard"
    cardWidth: 1000
    sideMargin: 24
    topMargin: 20
    bottomMargin: 72
    onBackdropPressed: prompts.DismissWelcomeCommand.Run()

    LogoFace {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        veilStops: [0, 0.14, 0.27, 0.36, 1.0]

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.topMargin: 5
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 30
                Layout.rightMargin: 30
                Layout.topMargin: 110
                Layout.bottomMargin: 18
                spacing: 7
                ShadowedTitle { Layout.alignment: Qt.AlignHCenter }
                VText {
                    Layout.fillWidth: true
                    text: "From a night of frames to a finished picture: screen, stack and process"
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.C_AEB8C4
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 26
                Layout.rightMargin: 26
                implicitHeight: tiles.implicitHeight

                ScrollView {
                    anchors.fill: parent
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    contentWidth: availableWidth
                    GridLayout {
                        id: tiles
                        width: parent.width
                        columns: 4
                        columnSpacing: 10
                        rowSpacing: 10
                        Repeater {
                            model: welcome.prompts.WelcomeFeatures
                            WelcomeFeatureTile {
                                required property var modelData
                                Layout.fillWidth: true
                                Layout.fillHeight: true
                                Layout.preferredWidth: 1
                                feature: modelData
                                onClicked: welcome.prompts.ShowWelcomeFeatureCommand.Run(modelData)
                            }
                        }
                    }
                }
                WelcomeFeatureCard {
                    anchors.fill: parent
                    anchors.margins: 5
                    prompts: welcome.prompts
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 31
                Layout.rightMargin: 31
                Layout.topMargin: 16
                Layout.bottomMargin: 24
                VCheckBox {
                    objectName: "WelcomeStartupCheck"
                    text: "Show on startup"
                    font.pixelSize: 12
                    checked: welcome.prompts.ShowWelcomeOnStartup
                    onToggled: welcome.prompts.ShowWelcomeOnStartup = checked
                }
                Item { Layout.fillWidth: true }
                RowLayout {
                    Layout.rightMargin: 14
                    spacing: 14
                    VButton {
                        objectName: "WelcomeAboutLink"
                        kind: "link"
                        text: "About"
                        onClicked: welcome.prompts.OpenAboutCommand.Run()
                    }
                    VButton {
                        objectName: "WelcomeGuideLink"
                        kind: "link"
                        text: "Read the guide"
                        onClicked: welcome.prompts.OpenGuideCommand.Run()
                    }
                    Muted { text: "Esc to dismiss" }
                }
                VButton {
                    objectName: "WelcomeStartButton"
                    kind: "accent"
                    text: "Start scanning"
                    Layout.minimumWidth: 150
                    Layout.minimumHeight: 36
                    onClicked: welcome.prompts.DismissWelcomeCommand.Run()
                }
            }
        }
    }
}
