import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Colour balance, contrast, saturation, the SCNR cast removal and the magenta star halos of the layer being
// edited. A mono picture shows the contrast alone.
EditorCard {
    id: contrast
    objectName: "ContrastCard"
    required property QtObject viewModel
    key: "contrast"
    title: "CONTRAST AND COLOR"
    open: viewModel.Inspector.ContrastOpen

    SettingRow {
        controller: contrast.controller
        viewModel: contrast.viewModel.Look
        name: "Temperature"
        label: "Temperature"
        visible: contrast.viewModel.IsColour
        from: -1
        format: "+0%;-0%;0%"
        tip: "Color balance: left is cooler (bluer), right warmer (yellower). Only the light over the sky changes and its brightness is kept, so the sky stays grey"
    }
    SettingRow {
        controller: contrast.controller
        viewModel: contrast.viewModel.Look
        name: "Tint"
        label: "Tint"
        visible: contrast.viewModel.IsColour
        from: -1
        format: "+0%;-0%;0%"
        tip: "Color balance: left is greener, right more magenta. Only the light over the sky changes and its brightness is kept, so the sky stays grey"
    }
    SettingRow {
        controller: contrast.controller
        viewModel: contrast.viewModel.Look
        name: "Contrast"
        label: "Contrast"
        from: -0.9
        to: 0.9
        format: "+0.00;-0.00;0"
    }
    SettingRow {
        controller: contrast.controller
        viewModel: contrast.viewModel.Look
        name: "Saturation"
        label: "Saturation"
        visible: contrast.viewModel.IsColour
        to: 3
        format: "0.00"
        tip: "1 leaves the color as it is, 0 is grey"
    }
    SettingRow {
        controller: contrast.controller
        viewModel: contrast.viewModel.Look
        name: "ScnrAmount"
        label: "SCNR"
        visible: contrast.viewModel.IsColour
        format: "0.00"
        tip: "Takes out a green cast or green noise, or a magenta (violet) cast, without touching the other colors; the brightness is kept. Off by default: the pink of H-alpha and H-beta emission is real"
    }
    ChoiceRow {
        viewModel: contrast.viewModel.Look
        name: "ScnrMode"
        visible: contrast.viewModel.IsColour
        choices: ["Green · average neutral", "Green · maximum neutral", "Magenta · average neutral",
                  "Magenta · maximum neutral"]
        tip: "Green: too much green. Magenta: too little (violet). Average neutral is gentle; maximum neutral takes out more"
    }
    SettingRow {
        controller: contrast.controller
        viewModel: contrast.viewModel.Look
        name: "HaloMagenta"
        label: "Magenta halos"
        visible: contrast.viewModel.Look.ShowHaloMagenta
        format: "P0"
        tip: "Takes the magenta (purple) out of star halos and rings: the part red and blue both have over green goes, so a halo keeps its own red or blue tint and white cores are untouched"
    }
}
