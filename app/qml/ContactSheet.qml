import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The contact sheet: the list's rows, in its order and with its selection, as lines of 196-wide tiles (202 with
// their margins) as many as the width holds (the view code tells the model on every resize), under a bar with the
// shared name filter, the two switches and the count. A tile press selects its frame and takes the keys to the
// sheet; a double click opens it in the frame view; a right click selects it and opens the frame menu.
Item {
    id: sheet
    required property QtObject viewModel
    required property QtObject controller
    signal frameMenu(int row, point at)
    readonly property QtObject frames: viewModel.Frames

    component Switch: SegToggle {
        required property string key
        property string tip
        property QtObject command
        kind: "seg"
        checkable: false
        focusPolicy: Qt.NoFocus
        font.pixelSize: 11
        implicitHeight: 24
        ToolTip.visible: hovered
        ToolTip.delay: 500
        ToolTip.text: tip
        onClicked: command.Run(key)
    }

    RowLayout {
        id: bar
        x: 14
        y: 10
        width: sheet.width - 28
        spacing: 0
        SectionLabel {
            text: "CONTACT SHEET"
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
        }
        VTextField {
            objectName: "SheetNameFilter"
            Layout.fillWidth: true
            Layout.minimumWidth: 120
            Layout.maximumWidth: 240
            implicitHeight: 30
            placeholderText: "Filter by filename…"
            text: sheet.frames.NameFilter
            onTextEdited: sheet.frames.NameFilter = text
        }
        Item { Layout.fillWidth: true }
        Row {
            spacing: 8
            Layout.rightMargin: 14
            Layout.alignment: Qt.AlignVCenter
            Muted { text: "Show"; anchors.verticalCenter: parent.verticalCenter }
            Segment {
                Row {
                    spacing: 2
                    Switch {
                        objectName: "SheetFrameToggle"
                        key: "frame"
                        text: "Frame"
                        command: sheet.frames.SetSheetContentCommand
                        checked: !sheet.frames.SheetDetail
                        tip: "The whole frame, shrunk to fit the tile"
                    }
                    Switch {
                        objectName: "SheetDetailToggle"
                        key: "detail"
                        text: "Detail"
                        command: sheet.frames.SetSheetContentCommand
                        checked: sheet.frames.SheetDetail
                        tip: "A small part of each frame at full size, where the stars are, to see their shape and the noise. The same part for every frame of a session"
                    }
                }
            }
            Muted { text: "Stretch"; leftPadding: 6; anchors.verticalCenter: parent.verticalCenter }
            Segment {
                Row {
                    spacing: 2
                    Switch {
                        objectName: "SheetEachFrameToggle"
                        key: "frame"
                        text: "Each frame"
                        command: sheet.frames.SetStretchCommand
                        checked: !sheet.frames.SessionStretch
                        tip: "Stretch each frame on its own: brings out each frame's detail, but evens out clouds and glow"
                    }
                    Switch {
                        objectName: "SheetLikeReferenceToggle"
                        key: "session"
                        text: "Like reference"
                        command: sheet.frames.SetStretchCommand
                        checked: sheet.frames.SessionStretch
                        tip: "Stretch a session's frames like its reference frame - the pinned one when it is in the session, otherwise the session's best - so clouds and glow show as brighter frames"
                    }
                }
            }
        }
        Muted {
            objectName: "SheetSummary"
            text: sheet.frames.ResultSummary
            Layout.alignment: Qt.AlignVCenter
        }
    }

    ListView {
        id: lines
        objectName: "ContactSheet"
        x: 14
        y: bar.y + bar.height + 8
        width: sheet.width - 28
        height: sheet.height - y - 10
        clip: true
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        boundsBehavior: Flickable.StopAtBounds
        // Lines are made as they come into view: a line made ahead of time, off the UI thread's turn, that the
        // list drops before it is done (a Clear, a new filter) is reported as a fault by the list.
        cacheBuffer: 0
        // A line scrolled out is kept for the next one scrolled in: making its tiles again was most of a scroll's
        // frame.
        reuseItems: true
        model: sheet.frames.SheetRows
        ScrollBar.vertical: VScrollBar {}
        onWidthChanged: sheet.frames.SetSheetWidth(width)
        Component.onCompleted: sheet.frames.SetSheetWidth(width)

        // The selected frame's line comes into view when the selection moves.
        readonly property QtObject selected: sheet.frames.SelectedRow
        onSelectedChanged: {
            const line = sheet.frames.SheetLineOf(selected)
            if (line >= 0 && sheet.visible)
                lines.positionViewAtIndex(line, ListView.Contain)
        }

        // A line has a place for as many tiles as a line holds; those past its frames (the last line's) stay empty.
        // The places change only with the columns, so a line whose frames go (a Clear, a new filter) never pulls
        // the tiles away while they are still being made.
        delegate: Row {
            id: line
            required property var item
            readonly property var frames: sheet.frames.FramesOf(item)
            // A line kept for reuse is hidden, so that nothing finds its tiles while it waits.
            property bool pooled: false
            visible: !pooled
            ListView.onPooled: pooled = true
            ListView.onReused: pooled = false
            Repeater {
                model: sheet.frames.SheetColumns
                SheetTile {
                    required property int index
                    visible: row !== null
                    row: line.frames[index] ?? null
                    controller: sheet.controller
                    onPressedTile: lines.forceActiveFocus(Qt.MouseFocusReason)
                    onMenuAsked: at => sheet.frameMenu(sheet.controller.IndexOfRow(row), at)
                }
            }
        }
    }
}
