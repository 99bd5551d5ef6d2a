import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The narrowband tuning step's settings: seven rows for an SHO picture, five for HOO, whose SII fields go back as
// loaded.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "GainHa"; label: "Ha gain"; to: 6
        tip: "Multiplies the Ha signal over the sky: raise it to bring out faint Ha (1.00 leaves it as combined)"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "GainOiii"; label: "OIII gain"; to: 6
        tip: "Multiplies the OIII signal over the sky: raise it when the OIII is weak (too little exposure, a narrow filter); 1.00 leaves it as combined"
    }
    SliderRow {
        visible: editor.step.IsShoSmooth
        values: editor.step; formatter: editor.viewModel; name: "GainSii"; label: "SII gain"; to: 6
        tip: "Multiplies the SII signal over the sky (1.00 leaves it as combined)"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "ChromaSmooth"; label: "Colour noise"; format: "P0"
        tip: "Smooths the coloured speckle of the faint parts (a weak OIII or SII shows as grain in colour) while the brightness keeps its detail; bright nebula and star colour are left alone. Do this before the stretch so a faint channel does not turn into noise"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "SmoothOiii"; label: "Smooth OIII"; format: "P0"
        tip: "Slightly blurs/denoises faint OIII signal to remove grain while keeping bright OIII arcs sharp"
    }
    SliderRow {
        visible: editor.step.IsShoSmooth
        values: editor.step; formatter: editor.viewModel; name: "SmoothSii"; label: "Smooth SII"; format: "P0"
        tip: "Slightly blurs/denoises faint SII signal to remove grain while keeping bright SII structures sharp"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "SmoothHa"; label: "Smooth Ha"; format: "P0"
        tip: "Slightly blurs/denoises faint Ha signal while keeping bright Ha filaments sharp"
    }
}
