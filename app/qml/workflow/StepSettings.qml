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
    // The editor of the chosen step's kind over its model. It is made anew when the kind changes: the model
    // clears the kind before it hands over another model, so an editor never sees a model of another kind.
    Loader {
        id: stepEditor
        objectName: "StepEditors"
        enabled: settings.viewModel.CanEdit
        Layout.fillWidth: true
        readonly property var files: ({
            Crop: "CropEditor", ColourInput: "ColourInputEditor", ColorCalibration: "ColorCalibrationEditor",
            StarRemoval: "StarRemovalEditor", Blur: "BlurEditor", Gradient: "GradientStepEditor",
            Denoise: "DenoiseEditor", Blend: "BlendEditor", NarrowbandSmooth: "NarrowbandTuneEditor",
            StarStretch: "StarStretchEditor", MosaicStitch: "MosaicStitchEditor"
        })
        function show() {
            if (kind === "") {
                source = ""
                return
            }
            setSource(Qt.resolvedUrl("editors/" + files[kind] + ".qml"),
                      {viewModel: settings.viewModel, step: settings.viewModel.StepEditor})
        }
        readonly property string kind: settings.viewModel.StepEditorKind
        onKindChanged: show()
        Component.onCompleted: show()
    }
}
