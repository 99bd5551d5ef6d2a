import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Deconvolves the linear picture with BlurXTerminator or, while it cannot run, the built-in Richardson-Lucy
// method. Dimmed, with no controls, until the editor has found out which can run.
ToolCard {
    id: card
    required property QtObject viewModel
    readonly property QtObject tools: viewModel.OutsideTools
    readonly property QtObject sharpen: viewModel.Sharpen

    objectName: "SharpenCard"
    key: "sharpen"
    title: "DECONVOLUTION · SHARPEN"
    open: viewModel.Inspector.SharpenOpen
    badge: tools.BlurToolBadge
    dimmed: !tools.BlurAvailable

    ColumnLayout {
        visible: card.tools.BlurAvailable
        Layout.fillWidth: true
        spacing: 4
        VCheckBox {
            objectName: "BlurCorrectOnlyCheck"
            text: "Correct only, no sharpening"
            visible: card.tools.BlurIsExternal
            checked: card.sharpen.BlurCorrectOnly
            onToggled: card.sharpen.BlurCorrectOnly = checked
            ToolTip.visible: hovered
            ToolTip.text: "Fixes out-of-round stars and blur that differs across the picture, without sharpening"
        }
        SettingRow {
            visible: card.tools.BlurIsBuiltIn
            controller: card.controller
            viewModel: card.sharpen
            name: "BlurNonstellar"
            itemName: "BlurStrength"
            label: "Strength"
            tip: "How many Richardson-Lucy iterations are run (4 to 20): more sharpens further. What differs from the model by less than the sky's noise is left alone, so the sky is not sharpened into grain"
        }
        ColumnLayout {
            visible: !card.sharpen.BlurCorrectOnly
            Layout.fillWidth: true
            spacing: 4
            ColumnLayout {
                visible: card.tools.BlurIsExternal
                Layout.fillWidth: true
                spacing: 4
                SettingRow {
                    controller: card.controller
                    viewModel: card.sharpen
                    name: "BlurStars"
                    label: "Stars"
                    to: 0.7
                }
                SettingRow {
                    controller: card.controller
                    viewModel: card.sharpen
                    name: "BlurNonstellar"
                    label: "Nebulosity"
                }
                SettingRow {
                    controller: card.controller
                    viewModel: card.sharpen
                    name: "BlurHalos"
                    label: "Star halos"
                    from: -0.5
                    to: 0.5
                    format: "+0.00;-0.00;0"
                    tip: "Below 0 shrinks the halos around stars, above 0 enlarges them"
                }
            }
            VCheckBox {
                objectName: "BlurAutoPsfCheck"
                text: "Find the blur from the stars"
                checked: card.sharpen.BlurAutoPsf
                onToggled: card.sharpen.BlurAutoPsf = checked
                ToolTip.visible: hovered
                ToolTip.text: "Off: set the size of the blur yourself"
            }
            SettingRow {
                visible: card.sharpen.ManualPsf
                controller: card.controller
                viewModel: card.sharpen
                name: "BlurPsf"
                label: "Blur size (px)"
                to: 8
                format: "0.0"
            }
        }
        VButton {
            objectName: "SharpenButton"
            kind: "accent"
            text: "Sharpen"
            enabled: card.viewModel.Idle
            Layout.topMargin: 2
            ToolTip.visible: hovered
            ToolTip.text: "Deconvolves the linear data; when the stars are apart, they are put back in to measure the blur and both layers are updated"
            onClicked: card.controller.OnSharpen()
        }
    }
    VText {
        objectName: "SharpenStarsText"
        visible: card.viewModel.HasStars
        kind: "muted"
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: "Uses the separated stars to measure the blur and sharpens both Picture and Stars."
    }
    VText {
        objectName: "SharpenNoteText"
        visible: text !== ""
        kind: "muted"
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: card.tools.BlurToolNote
    }
}
