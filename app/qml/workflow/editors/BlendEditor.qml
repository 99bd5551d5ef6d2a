import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The narrowband blend step's settings; "Into OIII" shows only when the step takes an OIII picture, and its value
// goes back as loaded otherwise.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "BlendRed"; label: "Into the red"; to: 1.5
        tip: "How much of the Ha emission is added to the red channel"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "BlendLuminance"; label: "Into the light"
        tip: "How much is added to the brightness of all three colors, keeping the color"
    }
    SliderRow {
        visible: editor.step.BlendHasOiii
        values: editor.step; formatter: editor.viewModel; name: "BlendOiii"; label: "Into OIII"; to: 1.5
        tip: "How much of the OIII emission from the dual-band filter is added to the green and blue channels"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "BlendSmoothing"; label: "Smooth Ha"; format: "P0"
        tip: "Slightly blurs/denoises the faint Ha signal before blending so noisy outer Ha clouds go in smoothly while bright filaments stay sharp"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "BlendThreshold"; label: "Noise cut"
        to: 4; format: "0.0"
        tip: "Ha weaker than this many noises is smoothly gated out, so its noise is not added"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "BlendContinuum"; label: "Continuum"
        from: 0.4; to: 1.8
        tip: "How much of the red continuum is subtracted from Ha (1.0 = auto; raise if galaxies or dust turn pink, lower if dark holes appear)"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "BlendBalmer"; label: "H-beta tint"
        to: 0.35; format: "P0"
        tip: "Adds a natural share of blue/teal Balmer H-beta light alongside Ha so hydrogen nebulae look organic rather than brick red"
    }
}
