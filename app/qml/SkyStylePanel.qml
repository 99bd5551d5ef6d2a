import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The floating style panel of the sky annotations ("Fonts and colors…" in the annotations menu): the labels' font,
// text size and box strength, the colour of each annotation layer, and the way back to the defaults. Every change
// redraws the overlay and is kept in the settings.
FloatingPanel {
    id: style
    required property QtObject viewModel
    readonly property QtObject sky: viewModel.Sky

    objectName: "SkyStylePanel"
    width: 440
    visible: sky.SkyStyleOpen && viewModel.Frames.IsSingleView && !viewModel.Start.ShowEmptyPlaceholder
    title: "ANNOTATION STYLE"
    closeCommand: sky.ToggleSkyStyleCommand
    closeName: "SkyStyleCloseButton"

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Muted {
            text: "Font"
            Layout.alignment: Qt.AlignVCenter
        }
        VComboBox {
            objectName: "SkyFontBox"
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            font.pixelSize: 12
            model: style.sky.SkyFontChoices
            currentIndex: Math.max(0, style.sky.SkyFontChoices.indexOf(style.sky.SkyFont))
            onActivated: index => style.sky.SkyFont = style.sky.SkyFontChoices[index]
            popup.height: Math.min(300, popup.contentItem.implicitHeight + 2)
        }
        Muted {
            text: "Size"
            Layout.alignment: Qt.AlignVCenter
        }
        VSlider {
            objectName: "SkyTextScaleSlider"
            Layout.preferredWidth: 150
            Layout.alignment: Qt.AlignVCenter
            from: 0.6
            to: 2.5
            stepSize: 0
            value: style.sky.SkyTextScale
            onMoved: style.sky.SkyTextScale = value
            ToolTip.visible: hovered
            ToolTip.text: "The size of the labels and names"
            SliderReset.property: "SkyTextScale"
            SliderReset.values: style.sky
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Muted {
            text: "Label background"
            Layout.alignment: Qt.AlignVCenter
        }
        VSlider {
            objectName: "SkyLabelBackgroundSlider"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            from: 0
            to: 1
            stepSize: 0
            value: style.sky.SkyLabelBackground
            onMoved: style.sky.SkyLabelBackground = value
            ToolTip.visible: hovered
            ToolTip.text: "The dark box behind each label: none on the left (the label gets a thin outline instead), solid on the right"
            SliderReset.property: "SkyLabelBackground"
            SliderReset.values: style.sky
        }
    }
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 0
        rowSpacing: 0
        Repeater {
            model: style.sky.SkyColourSettings
            RowLayout {
                id: colourRow
                required property QtObject modelData
                readonly property string text: modelData.Label
                objectName: "SkyColourRow"
                // Two equal columns.
                Layout.preferredWidth: (style.width - 16) / 2
                Layout.maximumWidth: (style.width - 16) / 2
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                Layout.rightMargin: 10
                VText {
                    Layout.fillWidth: true
                    Layout.rightMargin: 6
                    Layout.alignment: Qt.AlignVCenter
                    text: colourRow.text
                    size: 12
                    elide: Text.ElideRight
                }
                VComboBox {
                    id: colourBox
                    objectName: "SkyColourBox"
                    Layout.preferredWidth: 112
                    Layout.minimumHeight: 26
                    font.pixelSize: 11
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    model: colourRow.modelData.Choices
                    currentIndex: colourRow.modelData.SelectedIndex
                    onActivated: index => colourRow.modelData.SelectedIndex = index
                    contentItem: Item {
                        implicitHeight: 22
                        ColourChoiceRow {
                            x: 6
                            anchors.verticalCenter: parent.verticalCenter
                            choice: colourRow.modelData.Choices[colourRow.modelData.SelectedIndex]
                        }
                    }
                    delegate: ItemDelegate {
                        id: choiceItem
                        required property var modelData
                        required property int index
                        width: ListView.view ? ListView.view.width : implicitWidth
                        highlighted: colourBox.highlightedIndex === index
                        contentItem: ColourChoiceRow {
                            choice: choiceItem.modelData
                        }
                        background: Rectangle {
                            color: choiceItem.highlighted ? Theme.C_1E2A3C : "transparent"
                        }
                    }
                    popup.height: Math.min(300, popup.contentItem.implicitHeight + 2)
                }
            }
        }
    }
    VButton {
        objectName: "SkyStyleResetButton"
        kind: "tool"
        text: "Back to the defaults"
        onClicked: style.sky.ResetSkyStyle()
    }
}
