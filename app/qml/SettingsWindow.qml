import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The settings that have no place in the main view. Not modal, one at a time; every control stores its change at
// once through the main view model, so the window holds no state of its own.
Window {
    id: settingsWindow
    required property QtObject viewModel
    readonly property real scaling: viewModel.UiScale > 0 ? viewModel.UiScale : 1

    title: "Veldrin · Settings"
    width: 660
    height: 780
    minimumWidth: 520
    minimumHeight: 420
    color: Theme.C_0A0D13

    Shortcut {
        sequence: "Escape"
        onActivated: settingsWindow.close()
    }

    // The content laid out at 100 % and scaled as a whole by the interface size.
    Item {
        id: scaler
        objectName: "Scaler"
        width: settingsWindow.width / settingsWindow.scaling
        height: settingsWindow.height / settingsWindow.scaling
        transformOrigin: Item.TopLeft
        scale: settingsWindow.scaling

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth

                ColumnLayout {
                    width: parent.width
                    spacing: 16

                    Item { implicitHeight: 2 }

                    SectionLabel { text: "DISPLAY"; Layout.leftMargin: 22 }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 22
                        Layout.rightMargin: 22
                        implicitHeight: displayRows.implicitHeight + 26
                        color: Theme.PanelBgBrush
                        border.color: Theme.PanelBorderBrush
                        radius: 10
                        ColumnLayout {
                            id: displayRows
                            anchors.fill: parent
                            anchors.margins: 14
                            spacing: 12
                            RowLayout {
                                spacing: 12
                                Text { text: "Interface size"; color: Theme.TextPrimaryBrush; Layout.fillWidth: true }
                                ComboBox {
                                    objectName: "UiScaleBox"
                                    implicitHeight: 28
                                    model: settingsWindow.viewModel.UiScaleOptions.map(scale => Math.round(scale * 100) + "%")
                                    currentIndex: settingsWindow.viewModel.UiScaleOptions.indexOf(settingsWindow.viewModel.UiScale)
                                    onActivated: index => settingsWindow.viewModel.UiScale = settingsWindow.viewModel.UiScaleOptions[index]
                                }
                            }
                            ColumnLayout {
                                spacing: 2
                                CheckBox {
                                    objectName: "NightVisionCheck"
                                    text: "Night vision (red only)"
                                    checked: settingsWindow.viewModel.NightVisionSaved
                                    onToggled: settingsWindow.viewModel.ToggleNightVisionCommand.Run()
                                }
                                Muted {
                                    text: "Red-only interface for use at the telescope. Applies at the next start."
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                    Layout.leftMargin: 28
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }

                    SectionLabel { text: "ANALYSIS"; Layout.leftMargin: 22 }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 22
                        Layout.rightMargin: 22
                        implicitHeight: metrics.implicitHeight + 26
                        color: Theme.PanelBgBrush
                        border.color: Theme.PanelBorderBrush
                        radius: 10
                        CheckBox {
                            id: metrics
                            objectName: "MetricsCheck"
                            anchors.fill: parent
                            anchors.margins: 12
                            text: "Measure stars and sky while scanning"
                            checked: settingsWindow.viewModel.CalculateMetrics
                            onToggled: settingsWindow.viewModel.CalculateMetrics = checked
                        }
                    }

                    SectionLabel { text: "STORED SCANS"; Layout.leftMargin: 22 }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.leftMargin: 22
                        Layout.rightMargin: 22
                        implicitHeight: forgetMissing.implicitHeight + 26
                        color: Theme.PanelBgBrush
                        border.color: Theme.PanelBorderBrush
                        radius: 10
                        VButton {
                            id: forgetMissing
                            objectName: "ForgetMissingButton"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 16
                            text: "Forget missing folders"
                            enabled: settingsWindow.viewModel.ForgetMissingScansCommand.CanRun
                            onClicked: settingsWindow.viewModel.ForgetMissingScansCommand.Run()
                        }
                    }
                }
            }

            // The footer.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle { width: parent.width; height: 1; color: Theme.C_1B212B }
                RowLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.leftMargin: 22
                    anchors.rightMargin: 22
                    Muted { text: "Changes are saved as you make them."; font.pixelSize: 12; Layout.fillWidth: true }
                    VButton {
                        objectName: "SettingsCloseButton"
                        text: "Close"
                        Layout.minimumWidth: 90
                        onClicked: settingsWindow.close()
                    }
                }
            }
        }
    }
}
