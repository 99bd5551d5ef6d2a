import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The top bar: the Create menu, the folder box with its buttons (choose a folder, open files, the recent folders,
// several folders at once); subfolders, Scan (Cancel while scanning), Clear, Metrics, the
// verdict filter and, at the right end, the program's menu.
Rectangle {
    id: bar
    required property QtObject viewModel
    // The AI toggle is built and bound but shows only where the AI features are offered (never, in this program);
    // a test may set it to check its binding.
    property bool aiFeatures: viewModel.AiFeatures
    required property QtObject controller
    signal browse()
    signal openFile()
    // "Open in the editor…": the window asks for the picture file.
    signal createEdit()
    signal settings()

    color: Theme.C_0E131B
    implicitHeight: row.implicitHeight + 16
    // Below this width (the window's first 1280) the bar keeps the folder box's text room: the controls sit closer,
    // the screening button shows its icon alone (its profile stays in its tooltip) and the verdict filter its counts
    // without their labels' dots.
    readonly property bool compact: width < 1500
    // Below 1100 (the window's minimum, or a larger interface size) the bar gives way further so that every control
    // stays inside it and the folder box keeps its text room: the controls sit closer still, Create, Metrics and
    // Move show their icons alone, Scan and Cancel narrow (Cancel shows its stop mark and the share done) and the
    // verdict filter shows its counts with the verdicts' dots; each name stays in its tooltip.
    readonly property bool tight: width < 1100
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.C_1B212B
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: bar.tight ? 8 : 12
        anchors.rightMargin: bar.tight ? 8 : 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: bar.tight ? 4 : bar.compact ? 6 : 10

        // The Create menu: the colour-picture and mosaic windows, and a picture file opened in the editor.
        VButton {
            id: createButton
            objectName: "CreateButton"
            kind: "accent"
            implicitHeight: 34
            focusPolicy: Qt.TabFocus
            ToolTip.visible: hovered && !createFlyout.visible
            ToolTip.text: (bar.tight ? "Create: make" : "Make")
                          + " something from files on the disk: a color picture from stacks, a mosaic, or a picture opened in the editor"
            text: "Create"
            contentItem: Row {
                spacing: bar.tight ? 4 : 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: -2
                    text: "+"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: createButton.foreground
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !bar.tight
                    text: "Create"
                    font: createButton.font
                    color: createButton.foreground
                }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !bar.tight
                    width: 10
                    height: 10
                    path: Icons.chevronDown
                    strokeWidth: 2.6
                    colour: Theme.C_FFFFFF
                }
            }
            onClicked: createFlyout.open()
            Flyout {
                id: createFlyout
                y: createButton.height + 4
                focus: true
                contentItem: Column {
                    objectName: "CreateFlyout"
                    spacing: 1
                    width: Math.max(300, implicitWidth)
                    Repeater {
                        model: [
                            { name: "CreateColourItem", title: "Color picture from stacks…", line: "Stack files from anywhere, lined up by their stars",
                              tip: "LRGB, RGB, HOO or SHO from stack files: FITS, XISF or TIFF, made here or in APP, PixInsight or Siril" },
                            { name: "CreateMosaicItem", title: "Mosaic…", line: "Panels from stacks, files or pictures",
                              tip: "Mosaic Stitcher: stack files or pictures as panels of one wide field" },
                            { name: "CreateEditItem", title: "Open in the editor…", line: "A stack or linear picture: FITS, XISF or TIFF",
                              tip: "A FITS, XISF or TIFF file straight in the editor: a stack, or a linear picture made elsewhere" }
                        ]
                        Item {
                            id: entry
                            required property var modelData
                            width: Math.max(300, item.implicitWidth)
                            implicitWidth: item.implicitWidth
                            implicitHeight: item.implicitHeight
                            VButton {
                                id: item
                                objectName: entry.modelData.name
                                anchors.fill: parent
                                kind: "menuitem"
                                text: entry.modelData.title
                                onClicked: {
                                    createFlyout.close()
                                    if (entry.modelData.name === "CreateMosaicItem")
                                        bar.controller.OpenMosaic()
                                    else if (entry.modelData.name === "CreateColourItem")
                                        bar.controller.OpenCombine([])
                                    else
                                        bar.createEdit()
                                }
                                contentItem: Column {
                                    spacing: 1
                                    VText { text: entry.modelData.title; color: item.foreground }
                                    Muted { text: entry.modelData.line }
                                }
                            }
                            HoverHandler { id: entryHover }
                            ToolTip.visible: entryHover.hovered
                            ToolTip.text: entry.modelData.tip
                        }
                    }
                }
            }
        }

        // The text keeps clear of the folder icon at its left and the four buttons at its right.
        VTextField {
            id: folderBox
            objectName: "FolderBox"
            Layout.fillWidth: true
            Layout.minimumWidth: 90
            leftPadding: 36
            rightPadding: folderButtons.width + 6
            placeholderText: "Folder of FITS or XISF frames - or several, separated by ;"
            text: bar.viewModel.Scan.FolderPath
            onTextEdited: bar.viewModel.Scan.FolderPath = text
            Icon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                path: Icons.folder
                colour: Theme.TextMutedBrush
            }
            Row {
                id: folderButtons
                anchors.right: parent.right
                anchors.rightMargin: 3
                anchors.verticalCenter: parent.verticalCenter
                VButton {
                    objectName: "BrowseButton"
                    kind: "tool"
                    focusPolicy: Qt.TabFocus
                    ToolTip.visible: hovered
                    ToolTip.text: "Choose a folder (Ctrl+O)"
                    iconPath: Icons.folder
                    onClicked: bar.browse()
                }
                VButton {
                    objectName: "OpenFileButton"
                    kind: "tool"
                    focusPolicy: Qt.TabFocus
                    ToolTip.visible: hovered
                    ToolTip.text: "Open a file: a FITS frame, or any picture (JPEG, PNG…) to annotate - Ctrl+Shift+O, or drop it on the window"
                    iconPath: Icons.single
                    onClicked: bar.openFile()
                }
                VButton {
                    id: recentButton
                    objectName: "RecentButton"
                    kind: "tool"
                    focusPolicy: Qt.TabFocus
                    ToolTip.visible: hovered && !recentFlyout.visible
                    ToolTip.text: "Recent: the folders you scanned last"
                    iconPath: Icons.recent
                    onClicked: {
                        // Read again at every opening: the list as saved at this moment.
                        bar.viewModel.Start.RefreshRecentFolders()
                        recentFlyout.open()
                    }
                    RecentFlyout {
                        id: recentFlyout
                        x: recentButton.width - width
                        y: recentButton.height + 4
                        start: bar.viewModel.Start
                        controller: bar.controller
                        onPicked: index => {
                            recentFlyout.close()
                            bar.viewModel.Start.OpenRecent(index)
                        }
                    }
                }
                VButton {
                    objectName: "AddMultipleButton"
                    kind: "tool"
                    focusPolicy: Qt.TabFocus
                    ToolTip.visible: hovered
                    ToolTip.text: "Add multiple folders: pick a root and tick the sessions under it"
                    iconPath: Icons.tickList
                    onClicked: bar.controller.AddMultipleFolders()
                }
            }
        }

        SegToggle {
            objectName: "SubfoldersToggle"
            implicitHeight: 34
            leftPadding: 9
            rightPadding: 9
            topPadding: 0
            bottomPadding: 0
            focusPolicy: Qt.TabFocus
            checked: bar.viewModel.Scan.ScanSubfolders
            onToggled: bar.viewModel.Scan.ScanSubfolders = checked
            ToolTip.visible: hovered
            ToolTip.text: "Subfolders: also scan the folders inside the chosen ones (on when highlighted)"
            iconPath: Icons.subfolders
        }

        // Scan and Cancel share one place; one of them shows.
        Item {
            // Tight, Cancel shows its stop mark and the share done within Scan's width.
            implicitWidth: bar.tight ? Math.max(84, scanButton.implicitWidth)
                : Math.max(112, scanButton.implicitWidth, cancelButton.implicitWidth)
            implicitHeight: 34
            VButton {
                id: scanButton
                objectName: "ScanButton"
                kind: "accent"
                anchors.fill: parent
                focusPolicy: Qt.TabFocus
                visible: !bar.viewModel.Scan.IsRunning
                // The tip gives way to the menu it opens.
                ToolTip.visible: hovered && !rescanMenu.visible
                ToolTip.text: "Scan the folder (Ctrl+Enter). Right-click to scan it again from scratch"
                text: "Scan"
                contentItem: Row {
                    spacing: 7
                    Icon {
                        width: 13
                        height: 13
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.play
                        filled: true
                        colour: scanButton.foreground
                    }
                    Text {
                        text: "Scan"
                        font: scanButton.font
                        color: scanButton.foreground
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                onClicked: bar.viewModel.Scan.AnalyseCommand.Run()
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: rescanMenu.popup()
                }
                Menu {
                    id: rescanMenu
                    HintMenuItem {
                        objectName: "RescanMenuItem"
                        text: "Scan again from scratch"
                        hint: "Shift+F5"
                        onTriggered: bar.viewModel.Scan.RescanCommand.Run()
                        ToolTip.visible: hovered
                        ToolTip.text: "Reads and measures every frame again instead of using what was stored. Your approve/reject marks stay"
                    }
                }
            }
            VButton {
                id: cancelButton
                kind: "stop"
                anchors.fill: parent
                focusPolicy: Qt.NoFocus
                visible: bar.viewModel.Scan.IsRunning
                enabled: !bar.viewModel.Scan.IsCancelling
                ToolTip.visible: hovered
                ToolTip.text: "Stop scanning and keep the frames scanned so far (Esc)"
                text: bar.viewModel.Scan.IsCancelling ? "Stopping…" : "Cancel " + Math.round(bar.viewModel.Scan.Progress) + "%"
                contentItem: Item {
                    implicitWidth: bar.viewModel.Scan.IsCancelling ? stopping.implicitWidth : cancelFace.implicitWidth
                    implicitHeight: cancelFace.implicitHeight
                    Row {
                        id: cancelFace
                        spacing: 7
                        anchors.centerIn: parent
                        visible: !bar.viewModel.Scan.IsCancelling
                        Icon {
                            width: 12
                            height: 12
                            anchors.verticalCenter: parent.verticalCenter
                            path: Icons.stop
                            filled: true
                            colour: cancelButton.foreground
                        }
                        Text {
                            visible: !bar.tight
                            text: "Cancel"
                            font: cancelButton.font
                            color: cancelButton.foreground
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: Math.round(bar.viewModel.Scan.Progress) + "%"
                            font.pixelSize: cancelButton.font.pixelSize
                            color: cancelButton.foreground
                            opacity: 0.8
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    Text {
                        id: stopping
                        anchors.centerIn: parent
                        visible: bar.viewModel.Scan.IsCancelling
                        text: "Stopping…"
                        font: cancelButton.font
                        color: cancelButton.foreground
                    }
                }
                onClicked: bar.viewModel.Scan.CancelCommand.Run()
            }
        }

        VButton {
            objectName: "ClearButton"
            kind: "tool"
            focusPolicy: Qt.TabFocus
            // The command's own test has no change notification: the same rule from notifying members.
            enabled: !bar.viewModel.Scan.IsRunning && bar.viewModel.Frames.HasResults
            ToolTip.visible: hovered
            ToolTip.text: "Clear the results - scans add up until you do"
            iconPath: Icons.clear
            onClicked: bar.viewModel.Scan.ClearScanCommand.Run()
        }

        SegToggle {
            objectName: "MetricsToggle"
            implicitHeight: 34
            focusPolicy: Qt.TabFocus
            text: bar.tight ? "" : "Metrics"
            checked: bar.viewModel.Scan.CalculateMetrics
            onToggled: bar.viewModel.Scan.CalculateMetrics = checked
            ToolTip.visible: hovered
            ToolTip.text: "Calculate metrics: analyse the pixels (stars, HFR, FWHM, trailing, clouds) for the quality checks. Off: read headers only - much faster, but frames get no verdict."
            iconPath: Icons.metrics
        }

        SegToggle {
            objectName: "AiToggle"
            implicitHeight: 34
            focusPolicy: Qt.TabFocus
            // Built and bound, shown only where the AI features are offered (never, in this program).
            visible: bar.aiFeatures
            text: "AI"
            checked: bar.viewModel.AiScoring.UseCnn
            onToggled: bar.viewModel.AiScoring.UseCnn = checked
            ToolTip.visible: hovered
            ToolTip.text: "Also score frames with the AI model"
            iconPath: Icons.ai
        }

        VButton {
            objectName: "ScreeningButton"
            implicitHeight: 34
            Layout.maximumWidth: 150
            kind: "tool"
            focusPolicy: Qt.TabFocus
            leftPadding: 10
            rightPadding: 10
            topPadding: 0
            bottomPadding: 0
            iconPath: Icons.screening
            text: bar.compact ? "" : bar.viewModel.Screening.SelectedProfile.Name ?? ""
            ToolTip.visible: hovered
            ToolTip.text: "Screening: the profile and thresholds that decide which frames are rejected"
                          + (bar.compact ? " (" + (bar.viewModel.Screening.SelectedProfile.Name ?? "") + ")" : "")
            onClicked: bar.viewModel.Screening.OpenScreeningCommand.Run()
        }

        // The verdict filter.
        Segment {
            Row {
                id: filters
                spacing: 2
                Repeater {
                    model: [
                        { name: "FilterAll", key: "all", label: "All", tip: "Show every frame" },
                        { name: "FilterGood", key: "good", label: "Good", tip: "Show good frames" },
                        { name: "FilterRejected", key: "bad", label: "Rejected", tip: "Show rejected frames" }
                    ]
                    SegToggle {
                        id: filter
                        required property var modelData
                        objectName: modelData.name
                        focusPolicy: Qt.TabFocus
                        checkable: false
                        checked: bar.viewModel.Frames[modelData.name]
                        text: modelData.label
                        ToolTip.visible: hovered
                        ToolTip.text: modelData.tip
                        onClicked: bar.viewModel.Frames.SetFilterCommand.Run(modelData.key)
                        contentItem: Row {
                            spacing: 6
                            Rectangle {
                                visible: filter.modelData.key !== "all" && (!bar.compact || bar.tight)
                                width: 7
                                height: 7
                                radius: 3.5
                                anchors.verticalCenter: parent.verticalCenter
                                color: filter.modelData.key === "good" ? Theme.GoodBrush : Theme.BadBrush
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !bar.tight || filter.modelData.key === "all"
                                text: filter.modelData.label
                                font: filter.font
                                color: filter.foreground
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                opacity: 0.6
                                font: filter.font
                                color: filter.foreground
                                text: Number(filter.modelData.key === "all" ? bar.viewModel.Frames.FrameCount
                                    : filter.modelData.key === "good" ? bar.viewModel.Frames.GoodCount : bar.viewModel.Frames.BadCount).toLocaleString(Qt.locale(), "f", 0)
                            }
                        }
                    }
                }
            }
        }

        // Moving frames out of the way: the selected session's rejected or good frames, or every one of a verdict.
        VButton {
            id: moveButton
            objectName: "MoveButton"
            implicitHeight: 34
            kind: "tool"
            focusPolicy: Qt.TabFocus
            visible: bar.viewModel.Move.ShowMoveActions
            leftPadding: 10
            rightPadding: 10
            topPadding: 0
            bottomPadding: 0
            iconPath: Icons.move
            text: bar.tight ? "" : "Move"
            ToolTip.visible: hovered && !moveMenu.visible
            ToolTip.text: (bar.tight ? "Move: move" : "Move") + " the rejected or the good frames into a subfolder or another folder. Nothing is deleted."
            onClicked: moveMenu.popup(moveButton, 0, moveButton.height)
            Menu {
                id: moveMenu
                objectName: "MoveMenu"
                MenuItem {
                    objectName: "MoveMenuEntry"
                    visible: bar.viewModel.Move.HasSessionMove
                    height: visible ? implicitHeight : 0
                    text: bar.viewModel.Move.SessionMoveRejectedLabel
                    enabled: bar.viewModel.Move.HasSessionRejected
                    onTriggered: bar.viewModel.Move.MoveSessionRejected()
                }
                MenuItem {
                    objectName: "MoveMenuEntry"
                    visible: bar.viewModel.Move.HasSessionMove
                    height: visible ? implicitHeight : 0
                    text: bar.viewModel.Move.SessionMoveGoodLabel
                    enabled: bar.viewModel.Move.HasSessionGood
                    onTriggered: bar.viewModel.Move.MoveSessionGood()
                }
                MenuSeparator {
                    visible: bar.viewModel.Move.HasSessionMove
                    height: visible ? implicitHeight : 0
                }
                MenuItem {
                    objectName: "MoveMenuEntry"
                    text: bar.viewModel.Summary.MoveRejectedLabel
                    enabled: bar.viewModel.Frames.HasRejected
                    onTriggered: bar.viewModel.Move.MoveRejected()
                    ToolTip.visible: hovered
                    ToolTip.text: "Every rejected frame scanned, in all folders"
                }
                MenuItem {
                    objectName: "MoveMenuEntry"
                    text: bar.viewModel.Summary.MoveGoodLabel
                    enabled: bar.viewModel.Frames.HasGood
                    onTriggered: bar.viewModel.Move.MoveGood()
                    ToolTip.visible: hovered
                    ToolTip.text: "Every good frame scanned, in all folders"
                }
            }
        }

        VButton {
            objectName: "InspectorToggleButton"
            kind: "tool"
            focusPolicy: Qt.TabFocus
            iconPath: Icons.sidePanel
            ToolTip.visible: hovered
            ToolTip.text: "Show or hide the inspector - key ]"
            onClicked: bar.viewModel.Inspector.ToggleInspectorCommand.Run()
        }

        AppMenuButton {
            implicitHeight: 34
            viewModel: bar.viewModel
            onSettings: bar.settings()
        }
    }
}
