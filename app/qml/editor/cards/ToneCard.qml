import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Local tone of the picture layer: faint nebula, core recovery, dust lanes and fine detail, each changed by what
// surrounds it rather than by its level alone. Hidden while the stars layer is being edited.
EditorCard {
    id: tone
    objectName: "ToneCard"
    required property QtObject viewModel
    key: "tone"
    title: "TONE AND DUST STRUCTURE"
    titleTip: "Unlike a curve, how much each part changes depends on its surroundings: faint nebula is brought up while the empty sky at the same level stays dark, and its noise is not raised"
    open: viewModel.Inspector.ToneOpen
    visible: !viewModel.StarsActive

    SettingRow {
        controller: tone.controller
        viewModel: tone.viewModel.Look
        name: "Shadows"
        label: "Shadows"
        from: -1
        format: "+0%;-0%;0%"
        tip: "Faint nebula: right lifts faint dust and outer nebula shells over the sky while the dark sky and dust-lane silhouettes stay down; left darkens the faint regions"
    }
    SettingRow {
        controller: tone.controller
        viewModel: tone.viewModel.Look
        name: "Highlights"
        label: "Highlights"
        from: -1
        format: "+0%;-0%;0%"
        tip: "Core recovery: left brings bright regions (nebula and galaxy cores) down so their detail shows, right brightens bright knots towards white without clipping"
    }
    SettingRow {
        controller: tone.controller
        viewModel: tone.viewModel.Look
        name: "DarkStructures"
        label: "Dark structures"
        format: "P0"
        tip: "Dust lanes: deepens dark Barnard and LDN lanes and Bok globules where they are darker than the brighter nebula round them. The empty sky is left alone and nothing is clipped to black"
    }
    SettingRow {
        controller: tone.controller
        viewModel: tone.viewModel.Look
        name: "FineDetail"
        label: "Fine detail"
        format: "P0"
        tip: "Brings out fine and medium filaments, edges and spiral-arm detail, only where they stand over the sky's noise"
    }
}
