import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The sharpening step's settings; "Correct only" hides the rest but keeps their values.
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
        objectName: "BlurCorrectOnlyCheck"
        text: "Correct only, no sharpening"
        checked: editor.step.BlurCorrectOnly
        onToggled: editor.step.BlurCorrectOnly = checked
        ToolTip.visible: hovered
        ToolTip.text: "Fixes out-of-round stars and blur that differs across the picture, without sharpening"
    }
    ColumnLayout {
        visible: !editor.step.BlurCorrectOnly
        spacing: 4
        Layout.fillWidth: true
        SliderRow { values: editor.step; formatter: editor.viewModel; name: "BlurStars"; label: "Stars"; to: 0.7 }
        SliderRow { values: editor.step; formatter: editor.viewModel; name: "BlurNonstellar"; label: "Nebulosity" }
        SliderRow {
            values: editor.step; formatter: editor.viewModel; name: "BlurHalos"; label: "Star halos"
            from: -0.5; to: 0.5; format: "+0.00;-0.00;0"
        }
        VCheckBox {
            Layout.fillWidth: true
            objectName: "BlurAutoCheck"
            text: "Find the blur from the stars"
            checked: editor.step.BlurAutoPsf
            onToggled: editor.step.BlurAutoPsf = checked
        }
        SliderRow {
            visible: editor.step.ManualPsf
            values: editor.step; formatter: editor.viewModel; name: "BlurPsf"; label: "Blur size (px)"
            to: 8; format: "0.0"
        }
    }
}
