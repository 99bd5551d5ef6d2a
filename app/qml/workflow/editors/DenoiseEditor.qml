import QtQuick
import QtQuick.Layouts
import Veldrin

// The noise reduction step's settings: the editor's own panel over the model's Denoise settings, whose
// double-click defaults are the step's first options.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    DenoiseSettingsView {
        objectName: "DenoisePanel"
        settings: editor.step
        Layout.fillWidth: true
    }
}
