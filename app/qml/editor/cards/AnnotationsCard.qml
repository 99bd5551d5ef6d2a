import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Names what is in the picture from its place on the sky: catalogue objects, named stars, constellations, the
// RA/Dec grid, a compass and a scale bar, with their amount, font, size and colours. Switching it on the first
// time finds the picture's place; the note says how that went.
EditorCard {
    id: card
    objectName: "AnnotationsCard"
    required property QtObject viewModel
    readonly property QtObject notes: viewModel.SkyNotes
    key: "annotations"
    title: "ANNOTATIONS"
    open: viewModel.Inspector.AnnotationsOpen

    VCheckBox {
        objectName: "AnnotateOnCheck"
        text: "Name what is in the picture"
        checked: card.notes.AnnotateOn
        onToggled: card.notes.AnnotateOn = checked
        ToolTip.visible: hovered
        ToolTip.text: "Objects, stars and constellations from the picture's place on the sky, drawn in and saved with it"
    }
    VText {
        objectName: "AnnotateNoteText"
        visible: card.notes.AnnotateOn
        kind: "muted"
        size: 11
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        text: card.notes.AnnotateNote
    }
    ColumnLayout {
        visible: card.notes.AnnotateOn
        Layout.fillWidth: true
        spacing: 4
        GridLayout {
            columns: 2
            columnSpacing: 6
            rowSpacing: 2
            Layout.fillWidth: true
            Repeater {
                model: [["NotesObjectsCheck", "Objects", "NotesObjects"],
                        ["NotesStarsCheck", "Named stars", "NotesStars"],
                        ["NotesConstellationsCheck", "Constellations", "NotesConstellations"],
                        ["NotesGridCheck", "RA/Dec grid", "NotesGrid"],
                        ["NotesCompassCheck", "Compass", "NotesCompass"],
                        ["NotesScaleBarCheck", "Scale bar", "NotesScaleBar"]]
                VCheckBox {
                    required property var modelData
                    objectName: modelData[0]
                    text: modelData[1]
                    checked: card.notes[modelData[2]]
                    onToggled: card.notes[modelData[2]] = checked
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                }
            }
        }
        SettingRow {
            controller: card.controller
            viewModel: card.notes
            name: "NotesDensity"
            label: "How many"
            from: 0.1
            to: 1
            format: "P0"
            tip: "Fewer keeps only the best-known objects and brightest stars"
        }
        FontRow {
            frame: card.notes
            name: "NotesFont"
            label: "Font"
        }
        SettingRow {
            controller: card.controller
            viewModel: card.notes
            name: "NotesTextSize"
            label: "Text size"
            from: 0.5
            to: 2
            format: "P0"
        }
        VCheckBox {
            objectName: "NotesSpacedCheck"
            text: "Names in spaced capitals"
            checked: card.notes.NotesSpaced
            onToggled: card.notes.NotesSpaced = checked
        }
        VCheckBox {
            objectName: "NotesByKindCheck"
            text: "Color marks by kind of object"
            checked: card.notes.NotesByKind
            onToggled: card.notes.NotesByKind = checked
            ToolTip.visible: hovered
            ToolTip.text: "Galaxies gold, nebulae pink, planetary nebulae teal, clusters blue"
        }
        ColourBox {
            viewModel: card.notes
            name: "NotesMarkColour"
            boxName: "NotesMarkColourBox"
            label: "Marks"
        }
        ColourBox {
            viewModel: card.notes
            name: "NotesTextColour"
            boxName: "NotesTextColourBox"
            label: "Text"
        }
    }
}
