import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Reduces the noise of the layer being edited with NoiseXTerminator, DeepSNR or the built-in wavelets, with the
// noise-reduction panel's settings. Dimmed, with no controls, until the editor has found out which can run.
ToolCard {
    id: card
    required property QtObject viewModel
    readonly property QtObject tools: viewModel.OutsideTools

    objectName: "DenoiseCard"
    key: "denoise"
    title: "NOISE REDUCTION"
    open: viewModel.Inspector.DenoiseOpen
    badge: tools.DenoiseToolBadge
    dimmed: !tools.DenoiseAvailable

    ColumnLayout {
        visible: card.tools.DenoiseAvailable
        Layout.fillWidth: true
        spacing: 4
        DenoiseSettingsView {
            settings: card.viewModel.Denoise
            Layout.fillWidth: true
        }
        VButton {
            objectName: "DenoiseButton"
            kind: "accent"
            text: "Denoise"
            enabled: card.viewModel.Idle
            Layout.topMargin: 2
            ToolTip.visible: hovered
            ToolTip.text: "Runs on the linear data of the layer you are editing"
            onClicked: card.controller.OnDenoise()
        }
    }
    VText {
        objectName: "DenoiseNoteText"
        visible: text !== ""
        kind: "muted"
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: card.tools.DenoiseToolNote
    }
}
