import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Frames the finished picture with a title: the style, the two lines and their fonts, the sizes, the alignment and
// the colours. The frame is drawn around the picture on the canvas and on every saved or copied picture; its rows
// are hidden, never disabled, while it is off.
EditorCard {
    id: card
    objectName: "TitleCard"
    required property QtObject viewModel
    readonly property QtObject frame: viewModel.Frame
    key: "title"
    title: "TITLE AND FRAME"
    open: viewModel.Inspector.TitleOpen

    VCheckBox {
        objectName: "FrameOnCheck"
        text: "Frame the picture with a title"
        checked: card.frame.FrameOn
        onToggled: card.frame.FrameOn = checked
        ToolTip.visible: hovered
        ToolTip.text: "Shown here and saved with the picture"
    }
    ColumnLayout {
        visible: card.frame.FrameOn
        Layout.fillWidth: true
        spacing: 4

        ChoiceRow {
            viewModel: card.frame
            name: "FrameStyleIndex"
            label: "Style"
            choices: card.frame.FrameStyleNames
        }
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            VText { text: "Title"; size: 12; Layout.preferredWidth: 96 }
            VTextField {
                objectName: "FrameTitleField"
                Layout.fillWidth: true
                font.pixelSize: 12
                placeholderText: "M8 · Lagoon Nebula"
                text: card.frame.FrameTitle
                onTextEdited: card.frame.FrameTitle = text
            }
        }
        RowLayout {
            spacing: 6
            Layout.fillWidth: true
            VText { text: "Second line"; size: 12; Layout.preferredWidth: 96 }
            VTextField {
                objectName: "FrameSubtitleField"
                Layout.fillWidth: true
                font.pixelSize: 12
                placeholderText: "40 × 300 s · Namibia, July 2026"
                text: card.frame.FrameSubtitle
                onTextEdited: card.frame.FrameSubtitle = text
            }
        }
        FontRow {
            frame: card.frame
            name: "FrameTitleFont"
            label: "Title font"
        }
        FontRow {
            frame: card.frame
            name: "FrameSubtitleFont"
            label: "Second line font"
        }
        SettingRow {
            controller: card.controller
            viewModel: card.frame
            name: "FrameTextSize"
            label: "Text size"
            from: 0.5
            to: 2
            format: "P0"
        }
        SettingRow {
            controller: card.controller
            viewModel: card.frame
            name: "FrameBorder"
            label: "Border"
            from: 0
            to: 2.5
            format: "P0"
            tip: "How wide the frame is (on the picture: how far in the line is)"
        }
        ChoiceRow {
            viewModel: card.frame
            name: "FrameAlign"
            label: "Align"
            choices: card.frame.FrameAlignments
        }
        VCheckBox {
            objectName: "FrameSpacedCheck"
            text: "Title in spaced capitals"
            checked: card.frame.FrameSpaced
            onToggled: card.frame.FrameSpaced = checked
        }
        ColourBox {
            viewModel: card.frame
            name: "FrameColour"
            boxName: "FrameColourBox"
            label: "Frame"
        }
        ColourBox {
            viewModel: card.frame
            name: "FrameLineColour"
            boxName: "FrameLineColourBox"
            label: "Line"
        }
        ColourBox {
            viewModel: card.frame
            name: "FrameTextColour"
            boxName: "FrameTextColourBox"
            label: "Text"
        }
        VText {
            objectName: "FrameSizeText"
            kind: "muted"
            size: 11
            text: card.frame.FrameSizeText
        }
    }
}
