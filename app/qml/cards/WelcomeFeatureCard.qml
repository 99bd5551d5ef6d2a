import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The open feature over the welcome card's tiles: its icon, title and brief, the four details and where to find it.
Rectangle {
    id: card
    required property QtObject prompts
    readonly property var feature: prompts.WelcomeFeature

    objectName: "WelcomeFeatureCard"
    visible: prompts.HasWelcomeFeature
    color: Theme.C_141A23
    border.width: 1
    border.color: Theme.C_2A3340
    radius: 10

    // The tiles under the open feature take no press.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            spacing: 0
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                Layout.alignment: Qt.AlignVCenter
                radius: 10
                color: Theme.C_1A2029
                border.width: 1
                border.color: Theme.C_2A3340
                Icon {
                    anchors.centerIn: parent
                    width: 21
                    height: 21
                    path: card.feature ? card.feature.Icon : ""
                    colour: card.feature ? card.feature.Tint : Theme.TextMutedBrush
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.alignment: Qt.AlignVCenter
                spacing: 3
                Text {
                    objectName: "WelcomeFeatureTitle"
                    Layout.fillWidth: true
                    text: card.feature ? card.feature.Title : ""
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    text: card.feature ? card.feature.Brief : ""
                    color: Theme.C_AEB8C4
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
            VButton {
                objectName: "WelcomeAllFeaturesButton"
                Layout.alignment: Qt.AlignTop
                text: "‹ All features"
                onClicked: card.prompts.CloseWelcomeFeatureCommand.Run()
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width - 12
                spacing: 6
                Repeater {
                    model: card.feature ? card.feature.Details : []
                    RowLayout {
                        required property string modelData
                        Layout.fillWidth: true
                        spacing: 0
                        Text {
                            Layout.preferredWidth: 18
                            Layout.alignment: Qt.AlignTop
                            text: "•"
                            color: Theme.C_8B96A3
                            font.pixelSize: 13
                            lineHeight: 20
                            lineHeightMode: Text.FixedHeight
                        }
                        Text {
                            Layout.fillWidth: true
                            text: modelData
                            color: Theme.C_C9D3DD
                            font.pixelSize: 13
                            lineHeight: 20
                            lineHeightMode: Text.FixedHeight
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 8
            SectionLabel { text: "WHERE" }
            Text {
                Layout.fillWidth: true
                text: card.feature ? card.feature.Where : ""
                color: Theme.C_AEB8C4
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
    }
}
