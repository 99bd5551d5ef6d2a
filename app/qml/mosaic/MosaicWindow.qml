import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The mosaic stitcher: the panels on the left, the planned canvas or the stitched result in the middle, the
// stitching options, the selected panel's trims and the actions on the right, the status below. It holds no state
// of its own; closing it cancels a running job (nothing is applied then), and in fine-tune mode, when idle, hands
// the mosaic back to its workflow step first.
ApplicationWindow {
    id: mosaicWindow
    required property QtObject viewModel
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1
    readonly property QtObject vm: viewModel
    // Sign, one decimal and a bare 0: 12.5 is "+12.5%", -3 is "-3.0%".
    readonly property string signedPercent: "+0.0;-0.0;0"

    title: "Veldrin · Mosaic Stitcher"
    width: 1520
    height: 900
    minimumWidth: 980
    minimumHeight: 620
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

    // A card of the options column.
    component GroupCard: Rectangle {
        default property alias content: cardColumn.data
        property alias spacing: cardColumn.spacing
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 20
        color: Theme.C_11151D
        border.width: 1
        border.color: Theme.C_1B212B
        radius: 8
        ColumnLayout {
            id: cardColumn
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 10
            anchors.bottomMargin: 10
            spacing: 6
        }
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
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                // Region 1: the panels.
                Rectangle {
                    Layout.preferredWidth: 360
                    Layout.fillHeight: true
                    color: Theme.C_0E131B
                    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.C_1B212B }

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.topMargin: 14
                        anchors.bottomMargin: 12
                        spacing: 0

                        ColumnLayout {
                            spacing: 2
                            Layout.bottomMargin: 10
                            SectionLabel { objectName: "MosaicPanelsHeading"; text: "MOSAIC PANELS" }
                            VText { kind: "muted"; size: 11.5; text: "Pick targets from your list or add FITS/XISF files" }
                        }
                        Flow {
                            Layout.fillWidth: true
                            Layout.bottomMargin: 8
                            spacing: 6
                            visible: !mosaicWindow.vm.IsWorkflowReviewMode
                            SegToggle {
                                objectName: "SelectTargetsToggle"
                                text: "Select targets…"
                                checkable: true
                                checked: mosaicWindow.vm.Targets.TargetPickerOpen
                                enabled: mosaicWindow.vm.Idle
                                onToggled: mosaicWindow.vm.Targets.TargetPickerOpen = checked
                                ToolTip.visible: hovered
                                ToolTip.text: "Pick targets, color combinations, or stacks directly from your scanned "
                                              + "session list (automatically stacks any unstacked target)"
                            }
                            VButton {
                                objectName: "AddPanelsButton"
                                text: "Add files…"
                                enabled: mosaicWindow.vm.Idle
                                onClicked: addDialog.open()
                                ToolTip.visible: hovered
                                ToolTip.text: "Pick stacked FITS or XISF panel files from disk"
                            }
                            VButton {
                                objectName: "ClearPanelsButton"
                                text: "Clear"
                                visible: mosaicWindow.vm.HasPanels
                                enabled: mosaicWindow.vm.Idle
                                onClicked: mosaicWindow.vm.ClearPanels()
                            }
                        }
                        // The offered targets: ticking shows their footprints, adding places them; those not
                        // stacked yet are stacked when the mosaic is stitched.
                        GroupCard {
                            objectName: "TargetPicker"
                            visible: mosaicWindow.vm.Targets.TargetPickerOpen && !mosaicWindow.vm.IsWorkflowReviewMode
                            Layout.bottomMargin: 10
                            RowLayout {
                                spacing: 8
                                Layout.fillWidth: true
                                SectionLabel { text: "TARGETS & STACKS IN LIST"; Layout.fillWidth: true }
                                VButton {
                                    objectName: "SelectAllTargetsButton"
                                    kind: "link"
                                    text: "Select all"
                                    visible: mosaicWindow.vm.Targets.HasTargetChoices
                                    onClicked: mosaicWindow.vm.SelectAllVisibleTargets()
                                }
                                VButton {
                                    objectName: "RefreshTargetsButton"
                                    kind: "link"
                                    text: "Refresh"
                                    onClicked: mosaicWindow.vm.RefreshTargetChoices()
                                }
                            }
                            VTextField {
                                objectName: "TargetSearchBox"
                                Layout.fillWidth: true
                                Layout.minimumHeight: 26
                                font.pointSize: 0.75 * 11.5
                                placeholderText: "Filter targets or filters…"
                                visible: mosaicWindow.vm.Targets.HasTargetChoices
                                text: mosaicWindow.vm.Targets.TargetSearchText
                                onTextEdited: mosaicWindow.vm.Targets.TargetSearchText = text
                            }
                            VText {
                                visible: !mosaicWindow.vm.Targets.HasTargetChoices
                                text: "No scanned targets or recent stacks found yet. Scan a folder of frames in the "
                                      + "main window or use 'Add files…'."
                                kind: "muted"
                                size: 11
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Rectangle {
                                visible: mosaicWindow.vm.Targets.HasTargetChoices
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
                                    model: mosaicWindow.vm.Targets.TargetRows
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
                                        Rectangle {
                                            color: Theme.C_141A23
                                            border.width: 1
                                            border.color: Theme.C_222A36
                                            radius: 5
                                            implicitWidth: badgeText.implicitWidth + 12
                                            implicitHeight: badgeText.implicitHeight + 2
                                            VText {
                                                id: badgeText
                                                anchors.centerIn: parent
                                                kind: "muted"
                                                size: 10
                                                text: targetRow.modelData.Badge
                                            }
                                        }
                                    }
                                }
                            }
                            VCheckBox {
                                objectName: "EqualizePanelFrameCountsBox"
                                visible: mosaicWindow.vm.Targets.HasTargetChoices
                                text: "Match best frame count across panels (equalize SNR)"
                                font.pointSize: 0.75 * 11.5
                                checked: mosaicWindow.vm.StitchOptions.EqualizePanelFrameCounts
                                onToggled: mosaicWindow.vm.StitchOptions.EqualizePanelFrameCounts = checked
                                ToolTip.visible: hovered
                                ToolTip.text: "When stacking panels for the mosaic, picks the same number of sharpest "
                                              + "good frames (the minimum across panels per filter) so all panels have "
                                              + "matching SNR and sky noise grain"
                            }
                            VButton {
                                objectName: "AddTargetsButton"
                                visible: mosaicWindow.vm.Targets.HasTargetChoices
                                Layout.fillWidth: true
                                text: mosaicWindow.vm.Targets.AddSelectedTargetsText
                                enabled: mosaicWindow.vm.Targets.CanAddSelectedTargets
                                onClicked: mosaicWindow.vm.AddSelectedTargets()
                                ToolTip.visible: hovered
                                ToolTip.text: "Stacks any unstacked target automatically and adds the selected "
                                              + "targets as mosaic panels"
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            radius: 6
                            color: Theme.C_0A0D13
                            border.width: 1
                            border.color: Theme.C_222A36
                            ListView {
                                id: panelList
                                objectName: "PanelList"
                                anchors.fill: parent
                                anchors.margins: 4
                                clip: true
                                spacing: 4
                                model: mosaicWindow.vm.PanelRows
                                delegate: Rectangle {
                                    id: panelRow
                                    required property var modelData
                                    required property int index
                                    objectName: "PanelRow"
                                    property string text: modelData.Title
                                    width: ListView.view.width
                                    implicitHeight: rowColumn.implicitHeight + 14
                                    radius: 6
                                    color: Theme.C_11151D
                                    border.width: index === mosaicWindow.vm.SelectedPanelIndex ? 2 : 1
                                    border.color: index === mosaicWindow.vm.SelectedPanelIndex ? Theme.AccentBrush
                                                                                              : Theme.C_1B212B
                                    TapHandler {
                                        // The list takes the keys, so Delete then removes the panel, not a letter.
                                        onTapped: {
                                            panelList.forceActiveFocus()
                                            mosaicWindow.vm.PanelClicked(panelRow.index)
                                        }
                                    }
                                    VText {
                                        id: numberText
                                        anchors.left: parent.left
                                        anchors.top: parent.top
                                        anchors.leftMargin: 9
                                        anchors.topMargin: 7
                                        text: panelRow.modelData.Number
                                        font.weight: Font.DemiBold
                                        color: Theme.C_5AAAD2
                                    }
                                    ColumnLayout {
                                        id: rowColumn
                                        anchors.left: numberText.right
                                        anchors.right: removeButton.left
                                        anchors.top: parent.top
                                        anchors.leftMargin: 8
                                        anchors.rightMargin: 8
                                        anchors.topMargin: 7
                                        spacing: 2
                                        VText {
                                            text: panelRow.modelData.Title
                                            size: 12.5
                                            font.weight: Font.DemiBold
                                            elide: Text.ElideRight
                                            Layout.fillWidth: true
                                        }
                                        VText {
                                            objectName: "PanelFileName"
                                            text: panelRow.modelData.FileName
                                            kind: "muted"
                                            size: 11
                                            elide: Text.ElideRight
                                            Layout.fillWidth: true
                                        }
                                        VText { text: panelRow.modelData.SizeText; kind: "muted"; size: 10.5 }
                                        VText {
                                            visible: text.length > 0
                                            text: panelRow.modelData.NoiseNote
                                            kind: "muted"
                                            size: 10.5
                                            wrapMode: Text.Wrap
                                            Layout.fillWidth: true
                                        }
                                        VText { text: panelRow.modelData.SolveBadge; size: 10.5; color: Theme.C_9FC2DC }
                                        VText {
                                            visible: text.length > 0
                                            text: panelRow.modelData.DistanceNote
                                            size: 10.5
                                            color: Theme.WarnBrush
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
                                        anchors.margins: 4
                                        visible: !mosaicWindow.vm.IsWorkflowReviewMode
                                        enabled: mosaicWindow.vm.Idle
                                        text: "✕"
                                        font.pixelSize: 11
                                        onClicked: mosaicWindow.vm.RemovePanel(panelRow.index)
                                        ToolTip.visible: hovered
                                        ToolTip.text: "Remove this panel (Delete)"
                                    }
                                }
                            }
                        }
                    }
                }

                // Region 2: the planned canvas or the stitched mosaic; it gives up its width to the side columns.
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 0
                    Layout.minimumWidth: 0
                    Layout.leftMargin: 14
                    Layout.topMargin: 12
                    Layout.rightMargin: 10
                    Layout.bottomMargin: 10
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        ColumnLayout {
                            spacing: 1
                            Layout.fillWidth: true
                            Layout.minimumWidth: 60
                            Layout.preferredWidth: 0
                            VText {
                                text: "Mosaic Sky Layout & Preview"
                                size: 14
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                            VText {
                                objectName: "LayoutSummaryText"
                                text: mosaicWindow.vm.LayoutSummary
                                kind: "muted"
                                size: 12
                                elide: Text.ElideRight
                                Layout.fillWidth: true
                            }
                        }
                        RowLayout {
                            objectName: "ZoomTools"
                            visible: mosaicWindow.vm.ShowPreviewView
                            spacing: 6
                            Layout.fillWidth: true
                            Layout.minimumWidth: 0
                            VText {
                                objectName: "ZoomHint"
                                kind: "muted"
                                size: 11
                                text: "Wheel zooms · drag moves · double-click: whole / full size"
                                elide: Text.ElideRight
                                Layout.rightMargin: 6
                                Layout.fillWidth: true
                                Layout.minimumWidth: 0
                                Layout.maximumWidth: implicitWidth
                            }
                            SegToggle {
                                objectName: "OutlineToggle"
                                text: "Outline"
                                checkable: true
                                font.pixelSize: 11
                                enabled: mosaicWindow.vm.HasSelectedPanel
                                checked: mosaicWindow.vm.ShowPanelOutline
                                onClicked: mosaicWindow.vm.ShowPanelOutline = checked
                                ToolTip.visible: hovered
                                ToolTip.text: "Draw the selected panel's outline over the mosaic (clicking the panel "
                                              + "again, or Esc, hides it; the panel stays selected)"
                            }
                            VButton {
                                objectName: "ZoomFitButton"
                                text: "Fit"
                                font.pixelSize: 11
                                onClicked: { previewCanvas.fitMode = true; previewCanvas.applyFit() }
                                ToolTip.visible: hovered
                                ToolTip.text: "The whole mosaic"
                            }
                            VButton {
                                objectName: "ZoomActualButton"
                                text: "1:1"
                                font.pixelSize: 11
                                onClicked: previewCanvas.zoomActual(1)
                                ToolTip.visible: hovered
                                ToolTip.text: "One mosaic pixel to one screen pixel"
                            }
                            VButton {
                                objectName: "ZoomDoubleButton"
                                text: "200%"
                                font.pixelSize: 11
                                onClicked: previewCanvas.zoomActual(2)
                                ToolTip.visible: hovered
                                ToolTip.text: "One mosaic pixel to two screen pixels"
                            }
                        }
                        RowLayout {
                            visible: mosaicWindow.vm.HasResult
                            spacing: 0
                            SegToggle {
                                objectName: "SkyFootprintToggle"
                                text: "Sky Footprint"
                                checkable: true
                                checked: mosaicWindow.vm.ShowLayoutView
                                onClicked: { checked = Qt.binding(() => mosaicWindow.vm.ShowLayoutView); mosaicWindow.vm.ViewingLayout = true }
                            }
                            SegToggle {
                                objectName: "StitchedMosaicToggle"
                                text: "Stitched Mosaic"
                                checkable: true
                                checked: mosaicWindow.vm.ShowPreviewView
                                onClicked: { checked = Qt.binding(() => mosaicWindow.vm.ShowPreviewView); mosaicWindow.vm.ViewingLayout = false }
                            }
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        radius: 10
                        clip: true
                        color: Theme.C_07090D
                        MosaicLayoutCanvas {
                            objectName: "LayoutCanvas"
                            anchors.fill: parent
                            visible: mosaicWindow.vm.ShowLayoutView
                            layout: mosaicWindow.vm.LayoutFootprints
                            selectedPanelIndex: mosaicWindow.vm.OutlinedPanelIndex
                            onPanelClicked: index => mosaicWindow.vm.PanelClicked(index)
                        }
                        EditCanvas {
                            id: previewCanvas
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
                        // The running job: its status, progress and Cancel.
                        Rectangle {
                            objectName: "MosaicProgressCard"
                            visible: mosaicWindow.vm.Busy
                            anchors.horizontalCenter: parent.horizontalCenter
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 18
                            width: Math.max(360, Math.min(560, parent.width - 36))
                            implicitHeight: progressColumn.implicitHeight + 24
                            color: Theme.C_11151D
                            border.width: 1
                            border.color: Theme.C_222A36
                            radius: 10
                            ColumnLayout {
                                id: progressColumn
                                anchors.fill: parent
                                anchors.leftMargin: 16
                                anchors.rightMargin: 16
                                anchors.topMargin: 12
                                anchors.bottomMargin: 12
                                spacing: 8
                                VText {
                                    text: mosaicWindow.vm.Status
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                                ProgressBar {
                                    objectName: "MosaicProgress"
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 6
                                    from: 0
                                    to: 1
                                    indeterminate: !mosaicWindow.vm.ProgressKnown
                                    value: mosaicWindow.vm.Progress
                                }
                                VButton {
                                    objectName: "MosaicCancelButton"
                                    text: "Cancel"
                                    font.pixelSize: 11
                                    Layout.alignment: Qt.AlignRight
                                    onClicked: mosaicWindow.vm.CancelJob()
                                }
                            }
                        }
                    }
                }

                // Region 3: the options, the selected panel and the actions.
                Rectangle {
                    Layout.preferredWidth: 350
                    Layout.fillHeight: true
                    color: Theme.C_0E131B
                    Rectangle { anchors.left: parent.left; width: 1; height: parent.height; color: Theme.C_1B212B }
                    Flickable {
                        id: optionsScroll
                        objectName: "OptionsScroll"
                        anchors.fill: parent
                        contentHeight: optionsColumn.implicitHeight + 28
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: VScrollBar {}
                        ColumnLayout {
                            id: optionsColumn
                            x: 16
                            y: 14
                            width: optionsScroll.width - 32
                            spacing: 12

                            GroupCard {
                                SectionLabel { objectName: "ProjectionHeading"; text: "CELESTIAL PROJECTION" }
                                VText {
                                    kind: "muted"
                                    size: 11
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                    text: "Gnomonic (TAN) is standard for most targets; Stereographic (STG) keeps "
                                          + "wide-field Milky Way corners from stretching."
                                }
                                VComboBox {
                                    objectName: "ProjectionIndexBox"
                                    Layout.fillWidth: true
                                    Layout.minimumHeight: 28
                                    enabled: mosaicWindow.vm.Idle
                                    model: mosaicWindow.vm.StitchOptions.ProjectionChoices
                                    currentIndex: mosaicWindow.vm.StitchOptions.ProjectionIndex
                                    onActivated: index => mosaicWindow.vm.StitchOptions.ProjectionIndex = index
                                }
                                RowLayout {
                                    spacing: 6
                                    Layout.topMargin: 4
                                    VText { text: "Output scale"; size: 12; Layout.preferredWidth: 96 }
                                    VComboBox {
                                        objectName: "ScaleIndexBox"
                                        Layout.fillWidth: true
                                        Layout.minimumHeight: 26
                                        enabled: mosaicWindow.vm.Idle
                                        model: mosaicWindow.vm.StitchOptions.ScaleChoices
                                        currentIndex: mosaicWindow.vm.StitchOptions.ScaleIndex
                                        onActivated: index => mosaicWindow.vm.StitchOptions.ScaleIndex = index
                                    }
                                }
                            }

                            GroupCard {
                                SectionLabel { objectName: "GradientHeading"; text: "PRE-STITCH PANEL GRADIENT & SEAMS" }
                                StitchOptionsEditor {
                                    enabled: mosaicWindow.vm.Idle
                                    options: mosaicWindow.vm.StitchOptions
                                    formatter: mosaicWindow.vm
                                    showProjection: false
                                    showFrameCounts: false
                                    slidersFirst: false
                                    flattenTip: "Removes light-pollution domes, moon gradients, or optical vignetting on "
                                                + "each panel in its native sensor frame before warping (essential when "
                                                + "post-stitch gradient fit cannot model multi-panel domes)"
                                    equalizeTip: "Matches linear flux scale and 2D sky-plane slopes strictly inside panel "
                                                 + "overlap strips, removing inter-night step edges and colour casts"
                                    multiBandText: "Multi-band pyramid blending (MBB)"
                                    multiBandTip: "Blends low-frequency sky over a wide zone while keeping stars and fine "
                                                  + "dust filaments sharp across seams"
                                }
                            }

                            GroupCard {
                                objectName: "SelectedPanelCard"
                                visible: mosaicWindow.vm.HasResult
                                RowLayout {
                                    Layout.fillWidth: true
                                    SectionLabel { text: "SELECTED PANEL FINE-TUNING"; Layout.fillWidth: true }
                                    VButton {
                                        objectName: "ResetTrimButton"
                                        kind: "tool"
                                        text: "Reset"
                                        enabled: mosaicWindow.vm.SelectedPanelHasTrim
                                        onClicked: mosaicWindow.vm.ResetSelectedPanelTrim()
                                        ToolTip.visible: hovered
                                        ToolTip.text: "Reset brightness, sky offset, tint, and saturation for the selected panel"
                                    }
                                }
                                VText {
                                    text: mosaicWindow.vm.SelectedPanelLabel
                                    size: 11.5
                                    font.weight: Font.DemiBold
                                    color: Theme.C_5AAAD2
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                VText {
                                    visible: !mosaicWindow.vm.HasSelectedPanel
                                    kind: "muted"
                                    size: 10.5
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                    text: "Click any panel on the stitched mosaic or in the left list to adjust its "
                                          + "brightness, sky floor, colour tint, or saturation in real time."
                                }
                                ColumnLayout {
                                    objectName: "PanelTrimGrid"
                                    visible: mosaicWindow.vm.HasSelectedPanel
                                    enabled: mosaicWindow.vm.CanTweakSelectedPanel
                                    spacing: 4
                                    Layout.fillWidth: true
                                    Repeater {
                                        model: [
                                            { name: "PanelBrightness", title: "Brightness", from: -100, to: 100, colour: false,
                                              tip: "Scales the panel's signal brightness above the sky floor" },
                                            { name: "PanelContrast", title: "Contrast", from: -100, to: 100, colour: false,
                                              tip: "Expands or compresses the panel's tonal separation between dark dust/sky "
                                                   + "and midtone nebulosity without shifting the midtone pivot" },
                                            { name: "PanelBackground", title: "Sky floor", from: -100, to: 100, colour: false,
                                              tip: "Nudges the panel's background pedestal up or down relative to surrounding panels" },
                                            { name: "PanelTiltY", title: "Tilt (Top/Bot)", from: -100, to: 100, colour: false,
                                              tip: "Tilts the panel's sky floor from bottom to top to cancel any residual "
                                                   + "vertical gradient across a seam" },
                                            { name: "PanelTiltX", title: "Tilt (L / R)", from: -100, to: 100, colour: false,
                                              tip: "Tilts the panel's sky floor from left to right to cancel any residual "
                                                   + "horizontal gradient across a seam" },
                                            { name: "PanelRedCyan", title: "Red / Cyan", from: -60, to: 60, colour: true,
                                              tip: "Shifts the panel's colour balance between cyan (-Red) and warm red (+Red)" },
                                            { name: "PanelBlueYellow", title: "Blue / Yellow", from: -60, to: 60, colour: true,
                                              tip: "Shifts the panel's colour balance between warm yellow (-Blue) and cool blue (+Blue)" },
                                            { name: "PanelSaturation", title: "Saturation", from: 20, to: 220, colour: true,
                                              tip: "Scales the panel's chroma saturation around Rec. 709 luminance (100% = neutral)" }
                                        ]
                                        SliderRow {
                                            required property var modelData
                                            visible: !modelData.colour || mosaicWindow.vm.IsSelectedPanelColour
                                            values: mosaicWindow.vm
                                            formatter: mosaicWindow.vm
                                            name: modelData.name
                                            label: modelData.title
                                            tip: modelData.tip
                                            from: modelData.from
                                            to: modelData.to
                                            format: modelData.name === "PanelSaturation" ? "0" : mosaicWindow.signedPercent
                                            suffix: "%"
                                            labelWidth: 84
                                            valueWidth: 48
                                        }
                                    }
                                }
                            }

                            GroupCard {
                                spacing: 8
                                SectionLabel { objectName: "BuildHeading"; text: "BUILD MOSAIC" }
                                VButton {
                                    objectName: "ApplyToWorkflowButton"
                                    text: "Apply to Workflow & Close"
                                    Layout.fillWidth: true
                                    focusPolicy: Qt.NoFocus
                                    visible: mosaicWindow.vm.IsWorkflowReviewMode
                                    enabled: mosaicWindow.vm.Idle
                                    onPressed: {
                                        mosaicWindow.vm.ApplyToWorkflow()
                                        mosaicWindow.close()
                                    }
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Applies your per-panel adjustments to this workflow step's stitched "
                                                  + "mosaic and returns to the workflow"
                                }
                                VButton {
                                    objectName: "StitchButton"
                                    text: "Stitch Mosaic"
                                    Layout.fillWidth: true
                                    focusPolicy: Qt.NoFocus
                                    visible: !mosaicWindow.vm.IsWorkflowReviewMode
                                    enabled: mosaicWindow.vm.CanStitch
                                    onPressed: mosaicWindow.vm.Stitch()
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Warp all panels to the celestial canvas, equalize overlap backgrounds, "
                                                  + "and multi-band blend seams"
                                }
                                VButton {
                                    objectName: "MosaicWorkflowButton"
                                    text: "Mosaic SHO / LRGB Workflow…"
                                    Layout.fillWidth: true
                                    focusPolicy: Qt.NoFocus
                                    visible: mosaicWindow.vm.HasWorkflowSupport
                                    enabled: mosaicWindow.vm.CanOpenWorkflow
                                    onPressed: mosaicWindow.vm.OpenMosaicWorkflow()
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Open the Mosaic SHO / HOO / LRGB workflow: automatically stacks each "
                                                  + "filter across all panels, stitches each filter into a mono mosaic, "
                                                  + "combines into SHO/LRGB, and processes step by step"
                                }
                                VButton {
                                    objectName: "MosaicOpenEditorButton"
                                    text: "Open in Editor…"
                                    Layout.fillWidth: true
                                    focusPolicy: Qt.NoFocus
                                    enabled: mosaicWindow.vm.CanEdit
                                    onPressed: mosaicWindow.vm.OpenEditor()
                                    ToolTip.visible: hovered
                                    ToolTip.text: "Open the stitched linear mosaic in the Veldrin Editor for star "
                                                  + "separation, stretching, and final touches"
                                }
                                VButton {
                                    objectName: "SaveMosaicButton"
                                    text: "Save Mosaic (FITS / TIFF / JPEG)…"
                                    Layout.fillWidth: true
                                    focusPolicy: Qt.NoFocus
                                    enabled: mosaicWindow.vm.CanSave
                                    onPressed: saveDialog.openNear(addDialog.currentFolder.toString(), "Mosaic_" + mosaicWindow.vm.PanelCount + "panels.fits")
                                }
                            }
                        }
                    }
                }
            }

            // Region 4: the status bar.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: statusRow.implicitHeight + 16
                color: Theme.C_0E131B
                Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.C_1B212B }
                RowLayout {
                    id: statusRow
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    anchors.topMargin: 8
                    anchors.bottomMargin: 8
                    spacing: 8
                    VText {
                        objectName: "MosaicStatusText"
                        text: mosaicWindow.vm.Status
                        kind: mosaicWindow.vm.StatusIsError ? "" : "muted"
                        color: mosaicWindow.vm.StatusIsError ? Theme.C_F85149 : Theme.TextMutedBrush
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    VButton {
                        objectName: "StatusApplyToWorkflowButton"
                        text: "Apply to workflow & close"
                        focusPolicy: Qt.NoFocus
                        visible: mosaicWindow.vm.IsWorkflowReviewMode
                        enabled: mosaicWindow.vm.Idle
                        onPressed: {
                            mosaicWindow.vm.ApplyToWorkflow()
                            mosaicWindow.close()
                        }
                        ToolTip.visible: hovered
                        ToolTip.text: "Applies your per-panel adjustments to this workflow step's stitched mosaic and "
                                      + "returns to the workflow. Closing the window does the same."
                    }
                    VButton {
                        objectName: "MosaicCloseButton"
                        text: "Close"
                        focusPolicy: Qt.NoFocus
                        onPressed: mosaicWindow.close()
                    }
                }
            }
        }
    }

    VOpenDialog {
        id: addDialog
        objectName: "MosaicAddDialog"
        title: "Choose stacked FITS, XISF or TIFF panel files, or JPEG or PNG pictures, for the mosaic"
        multiple: true
        nameFilters: ["FITS, XISF, TIFF, JPEG or PNG images (*.fits *.fit *.fts *.xisf *.tif *.tiff *.jpg *.jpeg *.png *.webp *.bmp)",
                      "All (*)"]
        onChosenFiles: files => {
            const paths = []
            for (let i = 0; i < files.length; ++i)
                paths.push(decodeURIComponent(files[i].toString().replace(/^file:\/\//, "")))
            mosaicWindow.vm.AddFiles(paths)
        }
    }
    VSaveDialog {
        id: saveDialog
        objectName: "MosaicSaveDialog"
        title: "Save stitched mosaic"
        defaultSuffix: "fits"
        nameFilters: ["32-bit Linear FITS (with WCS) (*.fits *.fit)", "32-bit linear TIFF (*.tif *.tiff)",
                      "16-bit TIFF (auto-stretched) (*.tif *.tiff)", "JPEG picture (auto-stretched) (*.jpg *.jpeg)",
                      "JPEG XL picture (16-bit) (*.jxl)"]
        // The chosen type tells the two TIFF types apart.
        onChosen: (file) => mosaicWindow.vm.SaveResult(decodeURIComponent(file.toString().replace(/^file:\/\//, "")),
                                                       selectedNameFilter.name === "32-bit linear TIFF")
    }
}
