import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The noise reduction's settings over any DenoiseSettings (`settings`): the editor shows its own, the workflow
// window another. The two separations and the value rows the settings choose, each row a label, a slider bound
// both ways (a double-click puts the built-in default back) and the value in the user's format. The panel carries
// its own row style, so it looks the same wherever it is hosted. Items are named Denoise<Property>Slider, …Label,
// …Value and Denoise<Property>Check.
ColumnLayout {
    id: panel
    objectName: "DenoiseSettingsView"
    required property QtObject settings
    spacing: 4

    component ValueRow: GridLayout {
        id: row
        required property string name
        property string label: ""
        property string tip: ""
        property real from: 0
        property real to: 1
        property int decimals: 2
        property bool whole: false
        columns: 3
        columnSpacing: 6
        Layout.fillWidth: true

        VText {
            objectName: "Denoise" + row.name + "Label"
            text: row.label
            size: 12
            elide: Text.ElideRight
            Layout.preferredWidth: 96
            Layout.alignment: Qt.AlignVCenter
            ToolTip.visible: row.tip !== "" && labelHover.hovered
            ToolTip.text: row.tip
            HoverHandler { id: labelHover }
        }
        VSlider {
            objectName: "Denoise" + row.name + "Slider"
            Layout.fillWidth: true
            Layout.minimumHeight: 24
            from: row.from
            to: row.to
            stepSize: row.whole ? 1 : 0
            snapMode: row.whole ? Slider.SnapAlways : Slider.NoSnap
            value: panel.settings[row.name]
            onMoved: panel.settings[row.name] = value
            SliderReset.property: row.name
            SliderReset.values: panel.settings
        }
        VText {
            objectName: "Denoise" + row.name + "Value"
            kind: "muted"
            size: 12
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 42
            Layout.alignment: Qt.AlignVCenter
            text: Number(panel.settings[row.name]).toLocaleString(Qt.locale(), "f", row.decimals)
        }
    }

    VCheckBox {
        objectName: "DenoiseSeparateColorCheck"
        text: "Intensity/color separation"
        visible: panel.settings.ShowColorSeparation
        checked: panel.settings.SeparateColor
        onToggled: panel.settings.SeparateColor = checked
        ToolTip.visible: hovered
        ToolTip.text: "A strength for the brightness noise and one for the color noise"
    }
    VCheckBox {
        objectName: "DenoiseSeparateFrequencyCheck"
        text: "Frequency separation"
        visible: panel.settings.Full
        checked: panel.settings.SeparateFrequency
        onToggled: panel.settings.SeparateFrequency = checked
        ToolTip.visible: hovered
        ToolTip.text: "A strength for the fine, pixel-scale noise (HF) and one for the coarse blotches (LF)"
    }
    ValueRow {
        name: "Strength"
        label: "Strength"
        visible: panel.settings.ShowStrength
    }
    ValueRow {
        name: "HfIntensity"
        label: panel.settings.HfIntensityLabel
        visible: panel.settings.ShowHfIntensity
    }
    ValueRow {
        name: "HfColor"
        label: panel.settings.HfColorLabel
        visible: panel.settings.ShowHfColor
    }
    ValueRow {
        name: "LfIntensity"
        label: panel.settings.LfIntensityLabel
        visible: panel.settings.ShowLfIntensity
    }
    ValueRow {
        name: "LfColor"
        label: "LF color"
        visible: panel.settings.ShowLfColor
    }
    ValueRow {
        name: "Scale"
        label: "Scale (px)"
        tip: "The HF/LF scale: noise smaller than this is HF, larger is LF"
        from: 1
        to: 100
        decimals: 0
        whole: true
        visible: panel.settings.ShowScale
    }
    ValueRow {
        name: "Iterations"
        label: "Iterations"
        tip: "More passes take out more noise, and take longer"
        from: 1
        to: 5
        decimals: 0
        whole: true
        visible: panel.settings.Full
    }
}
