import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The colour input step of an RGB or LRGB workflow: whether red, green and blue are matched in depth.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    VCheckBox {
        objectName: "ColourMatchRgbSnrCheck"
        text: "Match red, green and blue in depth (equalize SNR)"
        checked: editor.step.ColourMatchRgbSnr
        onToggled: editor.step.ColourMatchRgbSnr = checked
        Layout.fillWidth: true
        ToolTip.visible: hovered
        ToolTip.text: "Stacks the deeper filters from fewer of their sharpest good frames, so red, green and blue have the same star SNR and none of them is noisier than the others. Costs depth: the picture is as deep as its shallowest filter."
    }
}
