import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The star stretch step's settings: the look of the separate stars picture before it goes back over the
// background.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarBrightness"; label: "Brightness"
        from: 0.01; to: 0.6
        tip: "How bright the hyperbolic stretch makes typical stars"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarSaturation"; label: "Saturation"; to: 2.5
        tip: "Star color richness (1.0 leaves color as it is, higher enriches blue/gold star colors while protecting bright cores)"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarCoreSoftness"; label: "Core softness"
        format: "P0"
        tip: "Softens the core-to-halo color transition on bright saturated stars so they do not show orange, yellow or reddish rings around white cores"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarTightness"; label: "Tightness"; format: "P0"
        tip: "Tucks in faint outer star halos so stars stay small and pinpoint"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarColorKeep"; label: "Color grip"; format: "P0"
        tip: "How strongly linear RGB ratios are kept through the star stretch"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarStrength"; label: "Strength"
        to: 1.5; format: "P0"
        tip: "Overall strength of the stars layer when screened back over the background"
    }
    SliderRow {
        values: editor.step; formatter: editor.viewModel; name: "StarHaloMagenta"; label: "Magenta halos"
        format: "P0"
        tip: "Takes the magenta (purple) out of star halos and rings: the part red and blue both have over green goes, so a halo keeps its own red or blue tint and white cores are untouched"
    }
}
