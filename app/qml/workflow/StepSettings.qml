import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The chosen step's switches and the settings editor of its kind (at most one shows). The editors stay editable
// at a pause, to try settings against the review; while a run goes on and is not paused they are greyed, and
// "Use this step" only acts while no run goes on.
ColumnLayout {
    id: settings
    required property QtObject viewModel
    spacing: 10

    VCheckBox {
        objectName: "UseStepCheck"
        text: "Use this step"
        visible: settings.viewModel.NodeOptional
        enabled: settings.viewModel.Idle
        checked: settings.viewModel.NodeEnabled
        onToggled: settings.viewModel.NodeEnabled = checked
    }
    VCheckBox {
        objectName: "PauseHereCheck"
        text: "Pause here to adjust"
        visible: settings.viewModel.NodeHasReview
        enabled: settings.viewModel.CanEdit
        checked: settings.viewModel.NodePause
        onToggled: settings.viewModel.NodePause = checked
        ToolTip.visible: hovered
        ToolTip.text: "Run all waits before this step, so you can try its settings against a preview"
    }
    VCheckBox {
        objectName: "PauseAfterCheck"
        text: "Pause here to fine-tune panels"
        visible: settings.viewModel.NodeCanPauseAfter
        enabled: settings.viewModel.CanEdit
        checked: settings.viewModel.NodePauseAfter
        onToggled: settings.viewModel.NodePauseAfter = checked
        ToolTip.visible: hovered
        ToolTip.text: "Pauses the workflow as soon as this filter mosaic finishes stitching and opens the Mosaic Stitcher so you can fine-tune panels in real time before combining"
    }
    ColumnLayout {
        objectName: "StepEditors"
        enabled: settings.viewModel.CanEdit
        spacing: 10
        Layout.fillWidth: true
        CropEditor { viewModel: settings.viewModel }
        ColourInputEditor { viewModel: settings.viewModel }
        ColorCalibrationEditor { viewModel: settings.viewModel }
        StarRemovalEditor { viewModel: settings.viewModel }
        BlurEditor { viewModel: settings.viewModel }
        GradientStepEditor { viewModel: settings.viewModel }
        DenoiseEditor { viewModel: settings.viewModel }
        BlendEditor { viewModel: settings.viewModel }
        NarrowbandTuneEditor { viewModel: settings.viewModel }
        StarStretchEditor { viewModel: settings.viewModel }
        MosaicStitchEditor { viewModel: settings.viewModel }
    }
}
