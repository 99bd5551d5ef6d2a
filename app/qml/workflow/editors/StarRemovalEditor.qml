import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The star removal step's one setting; only StarXTerminator itself can unscreen kept stars.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "StarUnscreenCheck"
        text: "Unscreen the stars"
        enabled: editor.step.CanUnscreen
        checked: editor.step.StarUnscreen
        onToggled: editor.step.StarUnscreen = checked
        ToolTip.visible: hovered
        ToolTip.text: "Takes the stars out so that screening them back gives the picture as it was. StarXTerminator only."
    }
}
