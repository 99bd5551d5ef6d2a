import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The mosaic stitch steps' settings, shared by every filter's stitch step: a change here is written into all of
// them. The panel gradient group shows only while the panels are flattened first.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "MOSAIC STITCH SETTINGS" }
    StitchOptionsEditor {
        options: editor.step
        formatter: editor.viewModel
    }
    // A stitched mosaic of this step opens in the stitcher, where each panel is trimmed live.
    VButton {
        objectName: "FineTuneButton"
        Layout.fillWidth: true
        Layout.topMargin: 4
        visible: editor.viewModel.CanFineTuneMosaicStep
        focusPolicy: Qt.NoFocus
        text: "Fine-tune panels in real time…"
        onPressed: editor.viewModel.FineTuneMosaicStep()
        ToolTip.visible: hovered
        ToolTip.text: "Opens this stitched filter mosaic in the Mosaic Stitcher so you can click any panel and tweak its brightness or sky floor in real time"
    }
}
