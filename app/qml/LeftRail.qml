import QtQuick
import QtQuick.Controls
import Veldrin

// The left rail: the nine view toggles (Projects; Frame to Summary inside the glow that follows a scan; Mosaics,
// Annotate and My Stacks) and at its foot Night, Settings and the guide. A toggle shows its view's flag and only
// the view model changes it.
Rectangle {
    id: rail
    required property QtObject viewModel
    signal settings()

    implicitWidth: 61
    color: Theme.C_0A0D13
    // A rail shorter than its twelve buttons with their captions, their gaps and margins (the window's minimum, or
    // a larger interface size) shows the buttons as icons alone, 34 high; each name stays in its tooltip.
    readonly property bool compact: height < 12 * 54 + 78
    readonly property real buttonHeight: compact ? 34 : 54

    component ViewToggle: SegToggle {
        required property string key
        property string tip
        property string name
        kind: "side"
        text: rail.compact ? "" : name
        implicitHeight: rail.buttonHeight
        checkable: false
        focusPolicy: Qt.NoFocus
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: tip
        onClicked: rail.viewModel.Frames.SetViewCommand.Run(key)
    }

    component Line: Rectangle {
        x: 12
        width: 36
        height: 1
        color: Theme.C_1B212B
    }

    Column {
        id: top
        y: 8
        spacing: 2

        ViewToggle {
            objectName: "ViewProjectsToggle"
            key: "projects"
            name: "Projects"
            iconPath: Icons.folder
            checked: rail.viewModel.Frames.IsProjectsView
            tip: "Projects: the pictures and mosaics saved from the editor, to open and work on again (Ctrl+9)"
        }
        Item { width: 1; height: 4 }
        Line {}
        Item { width: 1; height: 6 }

        Item {
            width: frameViews.width
            height: frameViews.height
            // The glow around the five frame views after a scan.
            Card {
                objectName: "ViewsGlow"
                anchors.fill: parent
                anchors.margins: -1
                kind: "viewglow"
                radius: 0
                pulse: rail.viewModel.Notices.ViewsPulse
            }
            Column {
                id: frameViews
                spacing: 2
                ViewToggle {
                    objectName: "ViewFrameToggle"
                    key: "single"
                    name: "Frame"
                    iconPath: Icons.single
                    checked: rail.viewModel.Frames.IsSingleView
                    tip: "Frame: one frame at a time, large (Ctrl+1)"
                }
                ViewToggle {
                    objectName: "ViewSheetToggle"
                    key: "grid"
                    name: "Sheet"
                    iconPath: Icons.grid
                    checked: rail.viewModel.Frames.IsGridView
                    tip: "Contact sheet: all the frames side by side, rejected ones outlined in red (Ctrl+2)"
                }
                ViewToggle {
                    objectName: "ViewTableToggle"
                    key: "table"
                    name: "Table"
                    iconPath: Icons.table
                    checked: rail.viewModel.Frames.IsTableView
                    tip: "Table: every frame's measurements, sortable (Ctrl+3)"
                }
                ViewToggle {
                    objectName: "ViewReportToggle"
                    key: "report"
                    name: "Report"
                    iconPath: Icons.report
                    checked: rail.viewModel.Frames.IsReportView
                    tip: "Night report: frames through the night, what you kept, star sampling (Ctrl+4)"
                }
                ViewToggle {
                    objectName: "ViewSummaryToggle"
                    key: "summary"
                    name: "Summary"
                    iconPath: Icons.summary
                    checked: rail.viewModel.Frames.IsSummaryView
                    tip: "Summary: what to move out and how much space it frees (Ctrl+5)"
                }
            }
        }

        Item { width: 1; height: 8 }
        Line {}
        Item { width: 1; height: 8 }

        ViewToggle {
            objectName: "ViewMosaicsToggle"
            key: "mosaics"
            name: "Mosaics"
            iconPath: Icons.mosaic
            checked: rail.viewModel.Frames.IsMosaicsView
            tip: "Mosaics: every mosaic stitched, to open and stitch again (Ctrl+6)"
        }
        ViewToggle {
            objectName: "ViewAnnotateToggle"
            key: "annotate"
            name: "Annotate"
            iconPath: Icons.sky
            checked: rail.viewModel.Frames.IsAnnotateView
            tip: "Annotate: name what is in a picture from its place on the sky, and save it (Ctrl+7)"
        }
        ViewToggle {
            objectName: "ViewStacksToggle"
            key: "stacks"
            name: "My Stacks"
            iconPath: Icons.stack
            checked: rail.viewModel.Frames.IsStacksView
            tip: "My Stacks: every stack the app has made, temporary and saved (Ctrl+8)"
        }
    }

    Column {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        VButton {
            objectName: "NightButton"
            kind: "side"
            text: rail.compact ? "" : "Night"
            implicitHeight: rail.buttonHeight
            iconPath: Icons.moon
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: rail.viewModel.Prompts.NightVisionTip
            onClicked: rail.viewModel.Prompts.ToggleNightVisionCommand.Run()
        }
        VButton {
            objectName: "RailSettingsButton"
            kind: "side"
            text: rail.compact ? "" : "Settings"
            implicitHeight: rail.buttonHeight
            iconPath: Icons.settings
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Settings: interface size, FITS viewer, temporary folder, stacking, RC-Astro (Ctrl+,)"
            onClicked: rail.settings()
        }
        VButton {
            objectName: "RailGuideButton"
            kind: "side"
            text: rail.compact ? "" : "Guide"
            implicitHeight: rail.buttonHeight
            iconPath: Icons.help
            focusPolicy: Qt.NoFocus
            ToolTip.visible: hovered
            ToolTip.delay: 500
            ToolTip.text: "Guide: how to use the app and what the tags mean (F1)"
            onClicked: rail.viewModel.Prompts.OpenGuideCommand.Run()
        }
    }

    // Its right edge.
    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.C_1B212B
    }
}
