import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The gradient step's settings: the shared gradient block over the step, and the step's own auto-skip.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    GradientEditor {
        model: editor.step.Gradient
        formatter: editor.viewModel
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "GradientAutoSkipCheck"
        text: "Auto-skip when filled with nebulosity / dust"
        checked: editor.step.GradientAutoSkip
        onToggled: editor.step.GradientAutoSkip = checked
        ToolTip.visible: hovered
        ToolTip.text: "Automatically skips gradient extraction when Milky Way star clouds, wide nebulosity and dark dust lanes fill the frame so there is no plain background sky to fit"
    }
}
