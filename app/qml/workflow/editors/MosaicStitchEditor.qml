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
    VComboBox {
        objectName: "MosaicProjectionBox"
        model: editor.step.MosaicProjections
        currentIndex: editor.step.MosaicProjectionIndex
        onActivated: index => editor.step.MosaicProjectionIndex = index
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        ToolTip.visible: hovered
        ToolTip.text: "Celestial projection shared across all stitched filter mosaics"
    }
    GridLayout {
        columns: 2
        columnSpacing: 6
        Layout.fillWidth: true
        VText {
            text: "Output scale"
            size: 12
            Layout.preferredWidth: 96
        }
        VComboBox {
            objectName: "MosaicScaleBox"
            model: editor.step.MosaicScales
            currentIndex: editor.step.MosaicScaleIndex
            onActivated: index => editor.step.MosaicScaleIndex = index
            Layout.fillWidth: true
            Layout.minimumHeight: 26
        }
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "MosaicEdgeCrop"; label: "Edge crop"
        to: 15; step: 0.5; format: "0.0"; suffix: "%"
        tip: "Crops away outer border pixels on each panel before gradient fitting and feathering (plus automatic multi-night step detection) so imperfect flats or multi-night drift steps along edges are excluded"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "MosaicFeather"; label: "Feather zone"
        from: 5; to: 40; format: "0"; suffix: "%"
        tip: "Width of the smooth cosine feather ramp from each panel's clean interior edge"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "MosaicFlattenPanelsCheck"
        text: "Remove sky gradient on each panel before stitching"
        checked: editor.step.MosaicFlattenPanels
        onToggled: editor.step.MosaicFlattenPanels = checked
        ToolTip.visible: hovered
        ToolTip.text: "Removes light-pollution domes, moon gradients, or optical vignetting on each panel in its native sensor frame before warping"
    }
    ColumnLayout {
        objectName: "MosaicPanelGradientGroup"
        visible: editor.step.MosaicPanelGradVisible
        spacing: 4
        Layout.fillWidth: true
        Layout.leftMargin: 18
        Layout.bottomMargin: 2
        VComboBox {
            objectName: "MosaicPanelGradMethodBox"
            model: editor.step.GradientMethods
            currentIndex: editor.step.MosaicPanelGradMethodIndex
            onActivated: index => editor.step.MosaicPanelGradMethodIndex = index
            Layout.fillWidth: true
            Layout.minimumHeight: 26
            ToolTip.visible: hovered
            ToolTip.text: "Veldrin surface fit (built-in) or GraXpert AI / polynomial fit per panel before stitching"
        }
        SliderRow {
            visible: editor.step.MosaicPanelGradShowDegree
            values: editor.step; formatter: editor.viewModel; name: "MosaicPanelGradDegree"; label: "Complexity"
            from: 1; to: editor.step.MosaicPanelGradDegreeMax; step: 1; format: "0"
            tip: "1 = linear tilt, 2 = curved light-pollution dome / vignetting bowl, 3-4 = complex per-panel gradient"
        }
        SliderRow {
            visible: editor.step.MosaicPanelGradIsAi
            values: editor.step; formatter: editor.viewModel; name: "MosaicPanelGradSmoothing"; label: "Smoothing"
            tip: "GraXpert AI smoothing across each panel"
        }
        VCheckBox {
            Layout.fillWidth: true
            objectName: "MosaicPanelGradLocalCheck"
            visible: editor.step.MosaicPanelGradIsBuiltIn
            text: "Follow local panel changes"
            checked: editor.step.MosaicPanelGradLocal
            onToggled: editor.step.MosaicPanelGradLocal = checked
            ToolTip.visible: hovered
            ToolTip.text: "Also removes localized per-panel sky domes or corner glow that a low-degree polynomial misses"
        }
        VCheckBox {
            Layout.fillWidth: true
            objectName: "MosaicPanelGradDivideCheck"
            text: "Divide (vignetting / flat-field error)"
            checked: editor.step.MosaicPanelGradDivide
            onToggled: editor.step.MosaicPanelGradDivide = checked
            ToolTip.visible: hovered
            ToolTip.text: "Divides each panel by its fitted background surface (for radial optical vignetting or imperfect flats) instead of subtracting"
        }
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "MosaicEqualizeCheck"
        text: "Photometric linear fit & overlap equalization"
        checked: editor.step.MosaicEqualize
        onToggled: editor.step.MosaicEqualize = checked
        ToolTip.visible: hovered
        ToolTip.text: "Measures sky background differences strictly where panels overlap, removing inter-night step edges without touching nebulosity"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "MosaicMultiBandCheck"
        text: "Star-free multi-band background blending"
        checked: editor.step.MosaicMultiBand
        onToggled: editor.step.MosaicMultiBand = checked
        ToolTip.visible: hovered
        ToolTip.text: "Blends the star-free background envelope over a wider zone while keeping stars razor-sharp across seams"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "MosaicEqualizeFramesCheck"
        text: "Match best frame count across panels (equalize SNR)"
        checked: editor.step.MosaicEqualizeFrames
        onToggled: editor.step.MosaicEqualizeFrames = checked
        ToolTip.visible: hovered
        ToolTip.text: "Stacks the same number of sharpest good frames (the minimum across panels for that filter) so all panels have matching noise grain and star tightness"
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
