import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The Annotate view's side panel, shown also without a picture: what the notes draw and how, the close-ups and
// their look, and the actions at its foot. Rows, sliders and colour boxes are the editor's annotation rows, named
// after the model member each binds.
Rectangle {
    id: panel
    required property QtObject model
    required property QtObject controller
    signal save()
    signal copy()
    color: Theme.C_0E131B

    Rectangle {
        width: 1
        height: parent.height
        color: Theme.C_1B212B
    }

    component Group: Rectangle {
        default property alias content: column.data
        property alias spacing: column.spacing
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 20
        color: Theme.C_11151D
        border.color: Theme.C_1B212B
        radius: 8
        ColumnLayout {
            id: column
            x: 12
            y: 10
            width: parent.width - 24
        }
    }
    component Check: VCheckBox {
        required property string member
        objectName: member + "Check"
        checked: panel.model[member]
        onToggled: panel.model[member] = checked
        Layout.fillWidth: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 1
        spacing: 0

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                width: parent.width - 28
                x: 14
                spacing: 10
                Item { implicitHeight: 4 }

                Group {
                    objectName: "AnnotateNotesCard"
                    spacing: 4
                    VText {
                        kind: "label"
                        text: "ANNOTATIONS"
                    }
                    VText {
                        objectName: "AnnotateCardNote"
                        visible: panel.model.HasPicture
                        Layout.fillWidth: true
                        kind: "muted"
                        size: 11
                        wrapMode: Text.Wrap
                        color: panel.model.NoteIsError ? Theme.WarnBrush : Theme.TextMutedBrush
                        text: panel.model.Note
                    }
                    VText {
                        visible: panel.model.ShowLanding
                        Layout.fillWidth: true
                        kind: "muted"
                        size: 11
                        wrapMode: Text.Wrap
                        text: "Choose a picture to name what is in it."
                    }
                    GridLayout {
                        columns: 2
                        columnSpacing: 6
                        rowSpacing: 2
                        Layout.fillWidth: true
                        Check { member: "NotesObjects"; text: "Objects"; Layout.preferredWidth: 1 }
                        Check { member: "NotesStars"; text: "Named stars"; Layout.preferredWidth: 1 }
                        Check { member: "NotesConstellations"; text: "Constellations"; Layout.preferredWidth: 1 }
                        Check { member: "NotesGrid"; text: "RA/Dec grid"; Layout.preferredWidth: 1 }
                        Check { member: "NotesCompass"; text: "Compass"; Layout.preferredWidth: 1 }
                        Check { member: "NotesScaleBar"; text: "Scale bar"; Layout.preferredWidth: 1 }
                    }
                    SettingRow {
                        controller: panel.controller
                        viewModel: panel.model
                        name: "NotesDensity"
                        label: "How many"
                        from: 0.1
                        to: 1
                        format: "P0"
                        tip: "Fewer keeps only the best-known objects and brightest stars"
                    }
                    FontRow {
                        frame: panel.model
                        name: "NotesFont"
                        label: "Font"
                    }
                    SettingRow {
                        controller: panel.controller
                        viewModel: panel.model
                        name: "NotesTextSize"
                        label: "Text size"
                        from: 0.5
                        to: 2
                        format: "P0"
                    }
                    Check { member: "NotesSpaced"; text: "Names in spaced capitals" }
                    Check {
                        member: "NotesByKind"
                        text: "Color marks by kind of object"
                        ToolTip.visible: hovered
                        ToolTip.text: "Galaxies gold, nebulae pink, planetary nebulae teal, clusters blue"
                    }
                    ColourBox {
                        viewModel: panel.model
                        name: "NotesMarkColour"
                        boxName: "NotesMarkColourBox"
                        label: "Marks"
                    }
                    ColourBox {
                        viewModel: panel.model
                        name: "NotesTextColour"
                        boxName: "NotesTextColourBox"
                        label: "Text"
                    }
                }

                Group {
                    objectName: "AnnotateInsetsCard"
                    spacing: 5
                    VText {
                        kind: "label"
                        text: "CLOSE-UPS"
                    }
                    Check {
                        member: "InsetsOn"
                        text: "Close-ups beside the picture"
                        enabled: panel.model.Solved
                        ToolTip.visible: hovered
                        ToolTip.text: "The objects you tick, cut out and enlarged in a panel on one side of the picture, each named under its tile"
                    }
                    VText {
                        visible: !panel.model.Solved
                        Layout.fillWidth: true
                        kind: "muted"
                        size: 11
                        wrapMode: Text.Wrap
                        text: "Choose a picture whose place on the sky is found to make close-ups of what is in it."
                    }
                    ColumnLayout {
                        visible: panel.model.InsetsOn
                        Layout.fillWidth: true
                        spacing: 6
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 6
                            Repeater {
                                model: [["Gallery", "gallery", "Night panel, rounded tiles with a fine frame, numbered"],
                                        ["Museum", "museum", "Warm paper, square tiles with a soft shadow, numbered"],
                                        ["Minimal", "minimal", "Black panel, round tiles, fine lines to the objects, names only"]]
                                VButton {
                                    required property var modelData
                                    objectName: "InsetPresetButton"
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    size: 11
                                    text: modelData[0]
                                    ToolTip.visible: hovered
                                    ToolTip.text: modelData[2]
                                    onClicked: panel.model.ApplyInsetPreset(modelData[1])
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            VText {
                                Layout.fillWidth: true
                                size: 12
                                text: "Objects"
                            }
                            VButton {
                                objectName: "InsetsAllButton"
                                kind: "link"
                                text: "All"
                                onClicked: panel.model.ChooseAllInsets(true)
                            }
                            VButton {
                                objectName: "InsetsNoneButton"
                                kind: "link"
                                text: "None"
                                onClicked: panel.model.ChooseAllInsets(false)
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: Math.min(190, objects.contentHeight + 8)
                            color: "transparent"
                            border.color: Theme.C_1B212B
                            radius: 6
                            ListView {
                                id: objects
                                anchors.fill: parent
                                anchors.leftMargin: 6
                                anchors.rightMargin: 6
                                anchors.topMargin: 3
                                anchors.bottomMargin: 3
                                clip: true
                                model: panel.model.InsetObjects
                                delegate: VCheckBox {
                                    required property QtObject modelData
                                    objectName: "InsetObjectRow"
                                    width: ListView.view.width
                                    height: Math.max(24, implicitHeight)
                                    leftPadding: 4
                                    text: modelData.Name + " " + modelData.Detail
                                    checked: modelData.Chosen
                                    onToggled: modelData.Chosen = checked
                                }
                            }
                        }
                        ChoiceRow {
                            viewModel: panel.model
                            name: "InsetSideIndex"
                            label: "Side"
                            choices: panel.model.InsetSides
                        }
                        ChoiceRow {
                            viewModel: panel.model
                            name: "InsetLinesIndex"
                            label: panel.model.InsetLinesLabel
                            choices: panel.model.InsetLineChoices
                            enabled: panel.model.InsetLinesFree
                            tip: "How many columns of tiles beside the picture (rows above or below it). With lines to the objects there is one."
                        }
                        SettingRow {
                            controller: panel.controller
                            viewModel: panel.model
                            name: "InsetZoom"
                            label: "Zoom"
                            from: 1
                            to: 4
                            format: "0.0"
                            suffix: "\u00d7"
                            tip: "How close the tiles come in: the object with room round it, or its heart"
                        }
                        SettingRow {
                            controller: panel.controller
                            viewModel: panel.model
                            name: "InsetTileSize"
                            label: "Tile size"
                            from: 0.4
                            to: 1
                            format: "P0"
                            tip: "How much of the room beside the picture the tiles take"
                        }
                        ChoiceRow {
                            viewModel: panel.model
                            name: "InsetShapeIndex"
                            label: "Shape"
                            choices: panel.model.InsetShapes
                        }
                        ChoiceRow {
                            viewModel: panel.model
                            name: "InsetLinksIndex"
                            label: "Tied by"
                            choices: panel.model.InsetLinkNames
                            tip: "How a tile is tied to its object on the picture"
                        }
                        ChoiceRow {
                            viewModel: panel.model
                            name: "InsetPaperIndex"
                            label: "Panel"
                            choices: panel.model.InsetPapers
                        }
                        Check { member: "InsetFrameLine"; text: "Fine frame round each tile" }
                        Check {
                            member: "InsetCommonNames"
                            text: "Common names"
                            ToolTip.visible: hovered
                            ToolTip.text: "Whirlpool Galaxy, Orion Nebula\u2026"
                        }
                        Check { member: "InsetDetails"; text: "Type, size and brightness" }
                        Check { member: "InsetHeadingOn"; text: "Heading" }
                        VTextField {
                            objectName: "InsetHeadingBox"
                            visible: panel.model.InsetHeadingOn
                            Layout.fillWidth: true
                            Layout.minimumHeight: 26
                            font.pixelSize: 12
                            placeholderText: "In this field"
                            text: panel.model.InsetHeading
                            onTextEdited: panel.model.InsetHeading = text
                        }
                        VText {
                            Layout.fillWidth: true
                            kind: "muted"
                            size: 11
                            wrapMode: Text.Wrap
                            text: "The names use the Annotations card's font, text size and colors."
                        }
                    }
                }
                Item { implicitHeight: 4 }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: actions.implicitHeight + 22
            color: "transparent"
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.C_1B212B
            }
            ColumnLayout {
                id: actions
                x: 14
                y: 10
                width: parent.width - 28
                spacing: 6
                VButton {
                    objectName: "AnnotateSaveButton"
                    Layout.fillWidth: true
                    kind: "accent"
                    text: "Save picture\u2026"
                    enabled: panel.model.CanSave
                    ToolTip.visible: hovered
                    ToolTip.text: "JPEG, JPEG XL or a 16-bit TIFF, at full size, with the annotations"
                    onClicked: panel.save()
                }
                VButton {
                    objectName: "AnnotateCopyButton"
                    Layout.fillWidth: true
                    text: "Copy picture"
                    enabled: panel.model.CanSave
                    ToolTip.visible: hovered
                    ToolTip.text: "Put the picture, with the annotations, on the clipboard"
                    onClicked: panel.copy()
                }
                VButton {
                    objectName: "AnnotateCloseButton"
                    Layout.fillWidth: true
                    text: "Close the picture"
                    visible: panel.model.HasPicture
                    enabled: panel.model.CanClose
                    onClicked: panel.model.Clear()
                }
            }
        }
    }
}
