import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The mosaic stitcher: the panels and the stitching options on the left, the planned canvas or the stitched
// result in the middle, the job's progress, status and actions below. It holds no state of its own; closing it
// cancels a running job, and in fine-tune mode hands the mosaic back to its workflow step first.
ApplicationWindow {
    id: mosaicWindow
    required property QtObject viewModel
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1
    readonly property QtObject vm: viewModel

    title: "Veldrin · Mosaic Stitcher"
    width: 1180
    height: 760
    minimumWidth: 820
    minimumHeight: 520
    color: Theme.C_0A0D13
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.base: Theme.C_0C1017
    palette.button: Theme.C_1A2029
    palette.buttonText: Theme.TextPrimaryBrush
    palette.window: Theme.PanelBgBrush
    palette.highlight: Theme.AccentBrush
    palette.highlightedText: Theme.C_FFFFFF

    onClosing: mosaicWindow.vm.CloseWindow()

    // Delete and Backspace remove the selected panel, except while a text box takes the keys; Esc hides its outline.
    function onDeleteKey() {
        const focused = mosaicWindow.activeFocusItem
        if (focused && focused.cursorPosition !== undefined)
            return false
        if (!mosaicWindow.vm.Idle || mosaicWindow.vm.IsWorkflowReviewMode || mosaicWindow.vm.SelectedPanelIndex < 0)
            return false
        mosaicWindow.vm.RemovePanel(mosaicWindow.vm.SelectedPanelIndex)
        return true
    }
    Shortcut {
        sequences: [StandardKey.Delete, "Backspace"]
        onActivated: mosaicWindow.onDeleteKey()
    }
    Shortcut {
        sequence: "Esc"
        onActivated: mosaicWindow.vm.ShowPanelOutline = false
    }

    Item {
        id: scaler
        objectName: "Scaler"
        width: parent.width / mosaicWindow.scaling
        height: parent.height / mosaicWindow.scaling
        scale: mosaicWindow.scaling
        transformOrigin: Item.TopLeft

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12

                // The panels and the options.
                ColumnLayout {
                    Layout.preferredWidth: 340
                    Layout.fillHeight: true
                    spacing: 8

                    RowLayout {
                        visible: !mosaicWindow.vm.IsWorkflowReviewMode
                        spacing: 8
                        SegToggle {
                            objectName: "SelectTargetsToggle"
                            text: "Select targets…"
                            checkable: true
                            checked: mosaicWindow.vm.TargetPickerOpen
                            enabled: mosaicWindow.vm.Idle
                            onToggled: mosaicWindow.vm.TargetPickerOpen = checked
                            ToolTip.visible: hovered
                            ToolTip.text: "Pick targets, color combinations, or stacks directly from your scanned "
                                          + "session list (automatically stacks any unstacked target)"
                        }
                        VButton {
                            objectName: "AddPanelsButton"
                            text: "Add files…"
                            enabled: mosaicWindow.vm.Idle
                            onClicked: addDialog.open()
                        }
                        VButton {
                            objectName: "ClearPanelsButton"
                            text: "Clear"
                            enabled: mosaicWindow.vm.Idle && mosaicWindow.vm.HasPanels
                            onClicked: mosaicWindow.vm.ClearPanels()
                        }
                    }
                    // The offered targets: ticked ones are stacked when needed and added as panels.
                    Rectangle {
                        objectName: "TargetPicker"
                        visible: mosaicWindow.vm.TargetPickerOpen && !mosaicWindow.vm.IsWorkflowReviewMode
                        Layout.fillWidth: true
                        implicitHeight: pickerColumn.implicitHeight + 16
                        radius: 6
                        color: Theme.C_11151D
                        ColumnLayout {
                            id: pickerColumn
                            anchors.fill: parent
                            anchors.margins: 8
                            spacing: 6
                            RowLayout {
                                spacing: 8
                                Layout.fillWidth: true
                                Label {
                                    text: "TARGETS & STACKS IN LIST"
                                    opacity: 0.7
                                    Layout.fillWidth: true
                                }
                                VButton {
                                    objectName: "SelectAllTargetsButton"
                                    text: "Select all"
                                    kind: "link"
                                    font.pixelSize: 11
                                    visible: mosaicWindow.vm.HasTargetChoices
                                    onClicked: mosaicWindow.vm.SelectAllVisibleTargets()
                                }
                                VButton {
                                    objectName: "RefreshTargetsButton"
                                    text: "Refresh"
                                    kind: "link"
                                    font.pixelSize: 11
                                    onClicked: mosaicWindow.vm.RefreshTargetChoices()
                                }
                            }
                            VTextField {
                                objectName: "TargetSearchBox"
                                Layout.fillWidth: true
                                Layout.minimumHeight: 26
                                font.pixelSize: 12
                                placeholderText: "Filter targets or filters…"
                                visible: mosaicWindow.vm.HasTargetChoices
                                text: mosaicWindow.vm.TargetSearchText
                                onTextEdited: mosaicWindow.vm.TargetSearchText = text
                            }
                            Label {
                                visible: !mosaicWindow.vm.HasTargetChoices
                                text: "No scanned targets or recent stacks found yet. Scan a folder of frames in the "
                                      + "main window or use 'Add files…'."
                                opacity: 0.7
                                font.pixelSize: 11
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Rectangle {
                                visible: mosaicWindow.vm.HasTargetChoices
                                Layout.fillWidth: true
                                Layout.preferredHeight: Math.min(260, targetList.contentHeight + 6)
                                radius: 6
                                color: Theme.C_0A0D13
                                border.width: 1
                                border.color: Theme.C_222A36
                                ListView {
                                    id: targetList
                                    objectName: "TargetList"
                                    anchors.fill: parent
                                    anchors.margins: 3
                                    clip: true
                                    model: mosaicWindow.vm.TargetRows
                                    delegate: RowLayout {
                                        id: targetRow
                                        required property var modelData
                                        width: ListView.view.width
                                        spacing: 8
                                        VCheckBox {
                                            objectName: "TargetRow"
                                            text: targetRow.modelData.Title
                                            checked: targetRow.modelData.IsSelected
                                            enabled: !targetRow.modelData.AlreadyAdded
                                            font.pixelSize: 12
                                            Layout.fillWidth: true
                                            onToggled: mosaicWindow.vm.SetTargetSelected(targetRow.modelData.Id,
                                                                                         checked)
                                            ToolTip.visible: hovered && targetRow.modelData.Subtitle.length > 0
                                            ToolTip.text: targetRow.modelData.Subtitle
                                        }
                                        Label {
                                            text: targetRow.modelData.Badge
                                            opacity: 0.7
                                            font.pixelSize: 10
                                        }
                                    }
                                }
                            }
                            VCheckBox {
                                objectName: "EqualizePanelFrameCountsBox"
                                visible: mosaicWindow.vm.HasTargetChoices
                                text: "Match best frame count across panels (equalize SNR)"
                                font.pixelSize: 12
                                checked: mosaicWindow.vm.EqualizePanelFrameCounts
                                onToggled: mosaicWindow.vm.EqualizePanelFrameCounts = checked
                            }
                            VButton {
                                objectName: "AddTargetsButton"
                                visible: mosaicWindow.vm.HasTargetChoices
                                Layout.fillWidth: true
                                text: mosaicWindow.vm.AddSelectedTargetsText
                                enabled: mosaicWindow.vm.CanAddSelectedTargets
                                onClicked: mosaicWindow.vm.AddSelectedTargets()
                                ToolTip.visible: hovered
                                ToolTip.text: "Stacks any unstacked target automatically and adds the selected "
                                              + "targets as mosaic panels"
                            }
                        }
                    }
                    ListView {
                        id: panelList
                        objectName: "PanelList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: 6
                        model: mosaicWindow.vm.PanelRows
                        delegate: Rectangle {
                            id: panelRow
                            required property var modelData
                            required property int index
                            objectName: "PanelRow"
                            property string text: modelData.Title
                            width: ListView.view.width
                            implicitHeight: rowColumn.implicitHeight + 12
                            radius: 6
                            color: Theme.C_1A2029
                            border.width: index === mosaicWindow.vm.SelectedPanelIndex ? 2 : 0
                            border.color: Theme.AccentBrush
                            TapHandler {
                                // The list takes the keys, so Delete then removes the panel, not a search letter.
                                onTapped: {
                                    panelList.forceActiveFocus()
                                    mosaicWindow.vm.PanelClicked(panelRow.index)
                                }
                            }
                            ColumnLayout {
                                id: rowColumn
                                anchors.left: parent.left
                                anchors.right: removeButton.left
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.margins: 8
                                spacing: 2
                                Label {
                                    text: panelRow.modelData.Number + " " + panelRow.modelData.Title
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    text: panelRow.modelData.FileName
                                    opacity: 0.7
                                    elide: Text.ElideMiddle
                                    Layout.fillWidth: true
                                }
                                Label { text: panelRow.modelData.SizeText; opacity: 0.7 }
                                Label { text: panelRow.modelData.SolveBadge; opacity: 0.7 }
                                Label {
                                    visible: text.length > 0
                                    text: panelRow.modelData.NoiseNote
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                                Label {
                                    visible: text.length > 0
                                    text: panelRow.modelData.DistanceNote
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                            }
                            VButton {
                                id: removeButton
                                objectName: "RemovePanelButton"
                                kind: "tool"
                                anchors.right: parent.right
                                anchors.top: parent.top
                                visible: !mosaicWindow.vm.IsWorkflowReviewMode
                                enabled: mosaicWindow.vm.Idle
                                text: "✕"
                                onClicked: mosaicWindow.vm.RemovePanel(panelRow.index)
                            }
                        }
                    }

                    GridLayout {
                        columns: 2
                        columnSpacing: 8
                        rowSpacing: 4
                        Layout.fillWidth: true
                        enabled: mosaicWindow.vm.Idle

                        Label { text: "Projection" }
                        VComboBox {
                            objectName: "ProjectionIndexBox"
                            Layout.fillWidth: true
                            model: mosaicWindow.vm.ProjectionChoices
                            currentIndex: mosaicWindow.vm.ProjectionIndex
                            onActivated: index => mosaicWindow.vm.ProjectionIndex = index
                        }
                        Label { text: "Output scale" }
                        VComboBox {
                            objectName: "ScaleIndexBox"
                            Layout.fillWidth: true
                            model: mosaicWindow.vm.ScaleChoices
                            currentIndex: mosaicWindow.vm.ScaleIndex
                            onActivated: index => mosaicWindow.vm.ScaleIndex = index
                        }
                        Label { text: "Feather " + Math.round(mosaicWindow.vm.FeatherPercent) + "%" }
                        VSlider {
                            objectName: "FeatherPercentSlider"
                            Layout.fillWidth: true
                            from: 3
                            to: 45
                            stepSize: 1
                            value: mosaicWindow.vm.FeatherPercent
                            onMoved: mosaicWindow.vm.FeatherPercent = value
                        }
                        Label { text: "Edge crop " + mosaicWindow.vm.EdgeCropPercent.toFixed(1) + "%" }
                        VSlider {
                            objectName: "EdgeCropPercentSlider"
                            Layout.fillWidth: true
                            from: 0
                            to: 20
                            stepSize: 0.5
                            value: mosaicWindow.vm.EdgeCropPercent
                            onMoved: mosaicWindow.vm.EdgeCropPercent = value
                        }
                        VCheckBox {
                            objectName: "EqualizeBackgroundBox"
                            Layout.columnSpan: 2
                            text: "Equalize overlap backgrounds"
                            checked: mosaicWindow.vm.EqualizeBackground
                            onToggled: mosaicWindow.vm.EqualizeBackground = checked
                        }
                        VCheckBox {
                            objectName: "MultiBandBlendBox"
                            Layout.columnSpan: 2
                            text: "Blend seams by frequency band"
                            checked: mosaicWindow.vm.MultiBandBlend
                            onToggled: mosaicWindow.vm.MultiBandBlend = checked
                        }
                        VCheckBox {
                            objectName: "FlattenPanelsFirstBox"
                            Layout.columnSpan: 2
                            text: "Remove each panel's gradient first"
                            checked: mosaicWindow.vm.FlattenPanelsFirst
                            onToggled: mosaicWindow.vm.FlattenPanelsFirst = checked
                        }
                    }
                }

                // The planned canvas or the stitched mosaic.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    spacing: 8
                    Label {
                        objectName: "LayoutSummaryText"
                        text: mosaicWindow.vm.LayoutSummary
                        font.pixelSize: 14
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    RowLayout {
                        spacing: 6
                        SegToggle {
                            objectName: "SkyFootprintToggle"
                            text: "Sky footprint"
                            checkable: true
                            checked: mosaicWindow.vm.ShowLayoutView
                            onClicked: mosaicWindow.vm.ViewingLayout = true
                        }
                        SegToggle {
                            objectName: "StitchedMosaicToggle"
                            text: "Stitched mosaic"
                            checkable: true
                            enabled: mosaicWindow.vm.HasResult
                            checked: mosaicWindow.vm.ShowPreviewView
                            onClicked: mosaicWindow.vm.ViewingLayout = false
                        }
                        SegToggle {
                            objectName: "OutlineToggle"
                            text: "Outline"
                            checkable: true
                            enabled: mosaicWindow.vm.HasSelectedPanel
                            checked: mosaicWindow.vm.ShowPanelOutline
                            onClicked: mosaicWindow.vm.ShowPanelOutline = checked
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 8
                        color: Theme.C_0C1017
                        MosaicLayoutCanvas {
                            objectName: "LayoutCanvas"
                            anchors.fill: parent
                            visible: mosaicWindow.vm.ShowLayoutView
                            layout: mosaicWindow.vm.LayoutFootprints
                            selectedPanelIndex: mosaicWindow.vm.OutlinedPanelIndex
                            onPanelClicked: index => mosaicWindow.vm.PanelClicked(index)
                        }
                        EditCanvas {
                            objectName: "PreviewCanvas"
                            anchors.fill: parent
                            visible: mosaicWindow.vm.ShowPreviewView
                            preview: mosaicWindow.vm.PreviewBitmap
                            crop: mosaicWindow.vm.PreviewCrop
                            cropRect: mosaicWindow.vm.PreviewCropRect
                            imageWidth: mosaicWindow.vm.PreviewWidth
                            imageHeight: mosaicWindow.vm.PreviewHeight
                            highlightPolygon: mosaicWindow.vm.PanelOutline
                            highlightLabel: mosaicWindow.vm.PanelOutlineLabel
                            onImageClicked: point => mosaicWindow.vm.SelectPanelAtImagePoint(point.x, point.y)
                            // A sharper full-size crop of what is shown once the view rests zoomed in.
                            onViewChanged: mosaicWindow.vm.PreviewViewChanged(visibleRect, zoom)
                        }
                        Label {
                            anchors.centerIn: parent
                            opacity: 0.6
                            visible: !mosaicWindow.vm.HasPanels
                            text: "Add stack files to see their footprints"
                        }
                    }
                    // The selected panel's trims: each move shows on the stitched preview at once.
                    GridLayout {
                        objectName: "PanelTrimGrid"
                        visible: mosaicWindow.vm.CanTweakSelectedPanel
                        columns: 4
                        columnSpacing: 8
                        rowSpacing: 2
                        Layout.fillWidth: true
                        Repeater {
                            model: [
                                { name: "PanelBrightness", title: "Brightness", from: -100, to: 100, colour: false },
                                { name: "PanelContrast", title: "Contrast", from: -100, to: 100, colour: false },
                                { name: "PanelBackground", title: "Sky floor", from: -100, to: 100, colour: false },
                                { name: "PanelTiltY", title: "Tilt ↕", from: -100, to: 100, colour: false },
                                { name: "PanelTiltX", title: "Tilt ↔", from: -100, to: 100, colour: false },
                                { name: "PanelRedCyan", title: "Red ↔ cyan", from: -60, to: 60, colour: true },
                                { name: "PanelBlueYellow", title: "Blue ↔ yellow", from: -60, to: 60, colour: true },
                                { name: "PanelSaturation", title: "Saturation", from: 20, to: 220, colour: true }
                            ]
                            RowLayout {
                                id: trimRow
                                required property var modelData
                                visible: !modelData.colour || mosaicWindow.vm.IsSelectedPanelColour
                                Layout.columnSpan: 2
                                Layout.fillWidth: true
                                Label {
                                    text: trimRow.modelData.title
                                    Layout.preferredWidth: 90
                                }
                                VSlider {
                                    objectName: trimRow.modelData.name + "Slider"
                                    Layout.fillWidth: true
                                    from: trimRow.modelData.from
                                    to: trimRow.modelData.to
                                    value: mosaicWindow.vm[trimRow.modelData.name]
                                    onMoved: mosaicWindow.vm[trimRow.modelData.name] = value
                                }
                            }
                        }
                        VButton {
                            objectName: "ResetTrimButton"
                            text: "Reset panel"
                            enabled: mosaicWindow.vm.SelectedPanelHasTrim
                            onClicked: mosaicWindow.vm.ResetSelectedPanelTrim()
                        }
                        Label {
                            text: mosaicWindow.vm.SelectedPanelLabel
                            Layout.columnSpan: 3
                        }
                    }
                }
            }

            ProgressBar {
                objectName: "MosaicProgress"
                Layout.fillWidth: true
                visible: mosaicWindow.vm.Busy
                indeterminate: !mosaicWindow.vm.ProgressKnown
                value: mosaicWindow.vm.Progress
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "MosaicStatusText"
                    text: mosaicWindow.vm.Status
                    color: mosaicWindow.vm.StatusIsError ? Theme.C_F85149 : Theme.TextPrimaryBrush
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                VButton {
                    objectName: "MosaicCancelButton"
                    text: "Cancel"
                    visible: mosaicWindow.vm.Busy
                    onClicked: mosaicWindow.vm.CancelJob()
                }
                VButton {
                    objectName: "MosaicWorkflowButton"
                    text: "Mosaic workflow…"
                    visible: mosaicWindow.vm.HasWorkflowSupport
                    enabled: mosaicWindow.vm.CanOpenWorkflow
                    onClicked: mosaicWindow.vm.OpenMosaicWorkflow()
                }
                VButton {
                    objectName: "MosaicOpenEditorButton"
                    text: "Open in Editor"
                    enabled: mosaicWindow.vm.CanEdit
                    onClicked: mosaicWindow.vm.OpenEditor()
                }
                VButton {
                    objectName: "SaveMosaicButton"
                    text: "Save Mosaic"
                    enabled: mosaicWindow.vm.CanSave
                    onClicked: saveDialog.openNear("", "")
                }
                VButton {
                    objectName: "StitchButton"
                    text: "Stitch Mosaic"
                    visible: !mosaicWindow.vm.IsWorkflowReviewMode
                    enabled: mosaicWindow.vm.CanStitch
                    onClicked: mosaicWindow.vm.Stitch()
                }
                VButton {
                    objectName: "ApplyToWorkflowButton"
                    text: "Apply to Workflow & Close"
                    visible: mosaicWindow.vm.IsWorkflowReviewMode
                    enabled: mosaicWindow.vm.Idle
                    onClicked: {
                        mosaicWindow.vm.ApplyToWorkflow()
                        mosaicWindow.close()
                    }
                }
                VButton {
                    objectName: "MosaicCloseButton"
                    text: "Close"
                    onClicked: mosaicWindow.close()
                }
            }
        }
    }

    FileDialog {
        id: addDialog
        // Keeps Qt 6.4's dialog out of its crash when a folder is typed in its path box.
        readonly property FileDialogGuard guard: FileDialogGuard { dialog: addDialog }
        objectName: "MosaicAddDialog"
        title: "Add mosaic panels"
        fileMode: FileDialog.OpenFiles
        nameFilters: ["Stack files (*.fits *.fit *.fts *.xisf *.tif *.tiff)", "All files (*)"]
        options: FileDialog.DontUseNativeDialog
        onAccepted: {
            const paths = []
            for (let i = 0; i < selectedFiles.length; ++i)
                paths.push(decodeURIComponent(selectedFiles[i].toString().replace(/^file:\/\//, "")))
            mosaicWindow.vm.AddFiles(paths)
        }
    }
    VSaveDialog {
        id: saveDialog
        objectName: "MosaicSaveDialog"
        title: "Save the mosaic"
        defaultSuffix: "fits"
        nameFilters: ["32-bit Linear FITS (with WCS) (*.fits *.fit *.fts)", "32-bit linear TIFF (*.tif *.tiff)",
                      "16-bit TIFF (auto-stretched) (*.tif *.tiff)", "JPEG picture (auto-stretched) (*.jpg *.jpeg)",
                      "JPEG XL picture (16-bit) (*.jxl)"]
        // The chosen type tells the two TIFF types apart.
        onChosen: (file) => mosaicWindow.vm.SaveResult(decodeURIComponent(file.toString().replace(/^file:\/\//, "")),
                                                       selectedNameFilter.name === "32-bit linear TIFF")
    }
}
