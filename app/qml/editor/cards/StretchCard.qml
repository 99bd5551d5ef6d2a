import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// How the linear picture becomes shown brightness: the curve, the sky's (or a star's) brightness, the black and
// white points, multiscale (star tightness), the colour grip and unlinked channels; on the stars layer the stars'
// core softness, reduction and strength. On a merged picture it is that picture's tone and levels. Rows hide,
// never disable, when they do not apply.
EditorCard {
    id: stretch
    objectName: "StretchCard"
    required property QtObject viewModel
    key: "stretch"
    title: viewModel.Look.StretchSectionTitle
    open: viewModel.Inspector.StretchOpen

    links: [
        VButton {
            objectName: "StretchAutoLink"
            kind: "link"
            text: "Auto"
            visible: !stretch.viewModel.IsMergedLayer
            ToolTip.visible: hovered
            ToolTip.text: "The automatic stretch again"
            onClicked: stretch.viewModel.ResetStretch()
        },
        VButton {
            objectName: "StretchResetAllLink"
            kind: "link"
            text: "Reset all"
            ToolTip.visible: hovered
            ToolTip.text: "Stretch, curves, contrast and color of this layer back to the start"
            onClicked: stretch.controller.OnResetLook()
        }
    ]

    ChoiceRow {
        viewModel: stretch.viewModel.Look
        name: "StretchModeIndex"
        label: "Curve"
        visible: !stretch.viewModel.IsMergedLayer
        choices: ["Hyperbolic (adaptive)", "Classic MTF"]
        tip: "Hyperbolic: inverse hyperbolic sine anchored just under the sky level, fitted to each picture (keeps core contrast and true star/nebula colors). MTF: classic midtone transfer function"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "Brightness"
        label: stretch.viewModel.Look.BrightnessLabel
        from: stretch.viewModel.Look.BrightnessMin
        to: stretch.viewModel.Look.BrightnessMax
        format: "0.00"
        tip: "How bright the stretch makes the sky (the picture) or a typical star (the stars)"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "BlackClip"
        label: "Black point"
        visible: !stretch.viewModel.StarsActive
        from: -6
        to: 0
        format: "0.0"
        tip: "Towards 0 darkens the sky and clips the faintest light; lower keeps more of it"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "White"
        label: "White point"
        from: 0.2
        to: 1
        format: "P0"
        tip: "Lower lets the brightest light clip to white, which brightens everything else"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "HighlightCompress"
        label: stretch.viewModel.Look.HighlightCompressLabel
        format: "P0"
        tip: stretch.viewModel.Look.HighlightCompressTip
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "ColorKeep"
        label: "Color grip"
        visible: stretch.viewModel.Look.ShowLinearColorGrip
        format: "P0"
        tip: "Photometric vector color grip: preserves linear RGB color ratios and compresses bright highlights along constant hue toward white"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "CoreSoftness"
        label: "Core softness"
        visible: stretch.viewModel.StarsActive
        format: "P0"
        tip: "Softens the core-to-halo color transition on bright saturated stars so they do not show orange, yellow or reddish rings around white cores"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "ChannelStretch"
        label: "Unlinked"
        visible: stretch.viewModel.Look.ShowUnlinkedChannels
        format: "0.00"
        tip: "Unlinked channels: stretches each color on its own, as PixInsight's unlinked stretch does. Every channel gets its own black point and brightness, so a weak channel (OIII in HOO or SHO) comes up to the others and the sky is neutral. 0 is one stretch for all three, which keeps the colors' ratios (best for broadband); the colors of a broadband picture are flattened as this goes up"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "StarReduce"
        label: "Star reduction"
        visible: stretch.viewModel.StarsActive
        format: "P0"
        tip: "Makes the stars smaller by eroding them (about 2 pixels of the full-size picture), as star reduction scripts do with a starless picture and its stars. Unlike sharpening it also shrinks stars too small to resolve. Star tightness fades the faint parts instead; the two work together"
    }
    ChoiceRow {
        viewModel: stretch.viewModel.Look
        name: "StarReduceMode"
        visible: stretch.viewModel.StarsActive
        choices: ["Halos (keep the cores)", "Whole stars"]
        tip: "Halos: only the faint outer part of each star is eroded, so halos and small stars shrink while bright cores keep their size. Whole stars: every star is eroded, small ones the most"
    }
    SettingRow {
        controller: stretch.controller
        viewModel: stretch.viewModel.Look
        name: "Opacity"
        label: "Star strength"
        visible: stretch.viewModel.StarsActive
        from: 0
        to: 1.5
        format: "P0"
        tip: "How much of the stars is put over the picture"
    }
}
