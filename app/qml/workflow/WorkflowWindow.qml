import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The workflows of one target: the proposed workflows on the left, the chosen one's steps as cards in the middle,
// the chosen step's texts on the right and the run bar below. It holds no state of its own: closing it disposes
// the model, which cancels a run and clears the scratch folder. The run bar's buttons act when pressed.
ApplicationWindow {
    id: workflowWindow
    required property QtObject viewModel
    // Opens the result in this window's editor; none in a window made without an editor.
    property QtObject editorHandOff: null
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1

    title: "Veldrin · Workflows"
    width: 1180
    height: 720
    minimumWidth: 760
    minimumHeight: 460
    color: Theme.C_0A0D13
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.base: Theme.C_0C1017
    palette.button: Theme.C_1A2029
    palette.buttonText: Theme.TextPrimaryBrush
    palette.window: Theme.PanelBgBrush
    palette.highlight: Theme.AccentBrush
    palette.highlightedText: Theme.C_FFFFFF

    onClosing: {
        // The cards go while the window is whole, their slides stopped (runCarousel.shut).
        runCarousel.shut = true
        viewModel.Dispose()
    }

    Item {
        id: scaler
        width: parent.width / workflowWindow.scaling
        height: parent.height / workflowWindow.scaling
        scale: workflowWindow.scaling
        transformOrigin: Item.TopLeft

        GridLayout {
            anchors.fill: parent
            columns: 3
            rowSpacing: 0
            columnSpacing: 0

            // The proposed workflows, the recommended one marked; no other can be chosen during a run.
            ColumnLayout {
                Layout.preferredWidth: 260
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 8

                Label {
                    text: workflowWindow.viewModel.Title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                ListView {
                    id: workflowList
                    objectName: "WorkflowList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    enabled: workflowWindow.viewModel.Idle
                    spacing: 6
                    clip: true
                    model: workflowWindow.viewModel.Items
                    delegate: ItemDelegate {
                        id: entry
                        required property var modelData
                        required property int index
                        objectName: "WorkflowListItem"
                        width: ListView.view.width
                        text: modelData.Title
                        highlighted: index === workflowWindow.viewModel.SelectedIndex
                        onClicked: workflowWindow.viewModel.SelectedIndex = index
                        contentItem: ColumnLayout {
                            spacing: 2
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    text: entry.modelData.Title
                                    font.weight: Font.DemiBold
                                    wrapMode: Text.Wrap
                                    Layout.fillWidth: true
                                }
                                Label {
                                    objectName: "WorkflowSuggestedChip"
                                    visible: entry.modelData.Recommended
                                    text: "Suggested"
                                    font.pixelSize: 10
                                    color: Theme.C_FFFFFF
                                    padding: 3
                                    background: Rectangle { radius: 4; color: Theme.AccentBrush }
                                }
                            }
                            Label {
                                text: entry.modelData.Summary
                                font.pixelSize: 11
                                opacity: 0.75
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            Label {
                                text: entry.modelData.Needs
                                font.pixelSize: 11
                                opacity: 0.6
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                        }
                    }
                }
                ColumnLayout {
                    spacing: 4
                    Layout.topMargin: 10
                    SectionLabel { text: "PIPELINE SPEED" }
                    RowLayout {
                        spacing: 12
                        VButton {
                            objectName: "FastModeButton"
                            kind: "link"
                            text: "Fast mode (no AI)"
                            enabled: workflowWindow.viewModel.Idle
                            ToolTip.visible: hovered
                            ToolTip.text: "Turns off heavy AI steps (sharpening, star extraction, denoising) for faster processing on slower PCs; you can still run them later in the editor"
                            onClicked: workflowWindow.viewModel.ApplyFastMode()
                        }
                        VButton {
                            objectName: "FullPipelineButton"
                            kind: "link"
                            text: "Full pipeline"
                            enabled: workflowWindow.viewModel.Idle
                            ToolTip.visible: hovered
                            ToolTip.text: "Turns all optional steps back on"
                            onClicked: workflowWindow.viewModel.ApplyFullPipeline()
                        }
                    }
                }
                ColumnLayout {
                    spacing: 4
                    SectionLabel { text: "SETTINGS FILE" }
                    RowLayout {
                        spacing: 14
                        VButton {
                            objectName: "SaveSettingsButton"
                            kind: "link"
                            text: "Save…"
                            enabled: workflowWindow.viewModel.Idle
                            ToolTip.visible: hovered
                            ToolTip.text: "Save this workflow's settings (which steps are on, and every step's settings) to a file"
                            onClicked: workflowSaveDialog.openNear(workflowLoadDialog.currentFolder.toString(), workflowWindow.viewModel.SettingsFileName)
                        }
                        VButton {
                            objectName: "LoadSettingsButton"
                            kind: "link"
                            text: "Load…"
                            enabled: workflowWindow.viewModel.Idle
                            ToolTip.visible: hovered
                            ToolTip.text: "Load settings saved earlier, for this target or another; the workflow they are for is chosen"
                            onClicked: workflowLoadDialog.open()
                        }
                    }
                }
            }

            // The chosen workflow's steps, in the order they run; a card chooses its step, its box switches an
            // optional step on or off.
            // At a pause before a step with a review, the review pane takes the graph's place.
            ColumnLayout {
                // The columns beside it keep their widths: the graph (or the review) takes the rest.
                Layout.preferredWidth: scaler.width - 600
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: 12
                spacing: 0
                // The chosen workflow, and what the cards' colours say.
                ColumnLayout {
                    objectName: "WorkflowHeader"
                    spacing: 1
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 8
                    Layout.bottomMargin: 8
                    VText {
                        objectName: "WorkflowHeaderTitle"
                        text: workflowWindow.viewModel.ChosenTitle
                        size: 14
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Muted {
                        objectName: "WorkflowLegendText"
                        text: "Click a step for its settings. Blue: from your frames · purple: RC-Astro, StarNet2, DeepSNR · teal: Veldrin · green: the editor."
                        size: 11
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    ScrollView {
                        id: graphScroll
                        objectName: "WorkflowGraph"
                        anchors.fill: parent
                        visible: !workflowWindow.viewModel.ShowReviewPane
                        clip: true
                        // Scrolls the least that shows the card (in the graph's drawn pixels) whole, with a margin.
                        function bringIntoView(card) {
                            const view = contentItem
                            const margin = 12
                            const showX = (start, length, position, room, content) => {
                                if (start - margin < position)
                                    return Math.max(0, start - margin)
                                if (start + length + margin > position + room)
                                    return Math.max(0, Math.min(content - room, start + length + margin - room))
                                return position
                            }
                            view.contentX = showX(card.x, card.width, view.contentX, view.width, view.contentWidth)
                            view.contentY = showX(card.y, card.height, view.contentY, view.height, view.contentHeight)
                        }
                        WorkflowGraphView {
                            viewModel: workflowWindow.viewModel
                            fitWidth: graphScroll.width - 12
                            fitHeight: graphScroll.height - 12
                            onFocusMoved: card => graphScroll.bringIntoView(card)
                        }
                    }
                    ReviewPane {
                        anchors.fill: parent
                        anchors.margins: 8
                        visible: workflowWindow.viewModel.ShowReviewPane
                        viewModel: workflowWindow.viewModel
                    }
                }
            }

            // The chosen step: what it is, who does it, why it is there, and how it stands. Its editors' long rows
            // keep to its width rather than push it past the window's edge.
            ColumnLayout {
                objectName: "StepPanel"
                Layout.preferredWidth: 320
                Layout.maximumWidth: 320
                Layout.fillHeight: true
                Layout.margins: 12
                spacing: 8
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        objectName: "NodeTitleText"
                        text: workflowWindow.viewModel.NodeTitle
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Label {
                        objectName: "NodeKindText"
                        text: workflowWindow.viewModel.NodeKindText
                        font.pixelSize: 11
                        opacity: 0.7
                        Layout.fillWidth: true
                    }
                }
                Label {
                    text: workflowWindow.viewModel.NodeWhy
                    font.pixelSize: 12
                    color: Theme.C_9FC2DC
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                ScrollView {
                    objectName: "StepSettingsScroll"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    contentWidth: availableWidth
                    clip: true
                    StepSettings {
                        width: parent.width
                        viewModel: workflowWindow.viewModel
                    }
                }
                ColumnLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Label {
                        objectName: "NodeStateText"
                        text: workflowWindow.viewModel.NodeStateText
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Label {
                        visible: workflowWindow.viewModel.HasNodeNote
                        text: workflowWindow.viewModel.NodeNote
                        font.pixelSize: 11
                        opacity: 0.7
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Rectangle {
                        objectName: "NodeThumb"
                        visible: nodeThumb.hasImage
                        radius: 6
                        clip: true
                        color: "transparent"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 120
                        PictureItem {
                            id: nodeThumb
                            anchors.fill: parent
                            fit: true
                            image: workflowWindow.viewModel.NodeThumb
                        }
                    }
                }
                VButton {
                    objectName: "RunSelectedButton"
                    text: "Run up to this step"
                    enabled: workflowWindow.viewModel.CanRunSelected
                    focusPolicy: Qt.NoFocus
                    ToolTip.visible: hovered
                    ToolTip.text: "Runs the steps before it that have not run, then this one"
                    onPressed: workflowWindow.viewModel.RunSelected()
                }
            }

            // The run carousel: while a run goes, the steps it takes slide by with the running one in the middle.
            // A card jumps to its first place and slides to the later ones.
            Item {
                id: runCarousel
                objectName: "RunCarousel"
                Layout.columnSpan: 3
                Layout.fillWidth: true
                Layout.preferredHeight: 142
                visible: workflowWindow.viewModel.Busy
                clip: true
                // Set when the window closes: no card is left behind it.
                property bool shut: false
                Repeater {
                    model: runCarousel.shut ? null : workflowWindow.viewModel.Carousel
                    // A card that goes stops its slide first: an animation left running would write to the card
                    // after its context is gone.
                    onItemRemoved: (index, item) => item.settle()
                    // Each card stays while its step stays in the run and is only filled again: it jumps to its
                    // first place and slides to the later ones.
                    delegate: Rectangle {
                        id: carouselCard
                        required property var item
                        property bool placed: false
                        property string text: item.Title
                        // Read again only when the picture shown changed, not at every tick of the clock.
                        property string pictureStamp: item.PictureStamp
                        objectName: "CarouselCard"
                        width: 380
                        height: 118
                        y: 12
                        x: (runCarousel.width - width) / 2 + item.Shift
                        scale: item.Scale
                        opacity: item.Opacity
                        z: item.Z
                        radius: 12
                        color: item.Running ? "#1A1F2A" : "#11151D"
                        border.width: 1.5
                        border.color: item.Running ? "#E3B341" : "#2A3340"
                        Component.onCompleted: {
                            showPicture()
                            placed = true
                        }
                        onPictureStampChanged: showPicture()
                        function showPicture() {
                            cardPicture.image = workflowWindow.viewModel.CardThumb(item.PictureOf)
                        }
                        // A write while its Behavior is off stops the Behavior's animation.
                        function settle() {
                            placed = false
                            x = x
                            scale = scale
                            opacity = opacity
                        }
                        Behavior on x { enabled: carouselCard.placed; NumberAnimation { duration: 550; easing.type: Easing.InOutCubic } }
                        Behavior on scale { enabled: carouselCard.placed; NumberAnimation { duration: 550; easing.type: Easing.InOutCubic } }
                        Behavior on opacity { enabled: carouselCard.placed; NumberAnimation { duration: 450 } }
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 12
                            Rectangle {
                                objectName: "CarouselCardPictureFrame"
                                radius: 7
                                clip: true
                                color: "#07090D"
                                Layout.preferredWidth: 140
                                Layout.fillHeight: true
                                PictureItem {
                                    id: cardPicture
                                    objectName: "CarouselCardPicture"
                                    anchors.fill: parent
                                    fit: true
                                    fill: true
                                    opacity: carouselCard.item.Running ? 0.85 : 1
                                }
                            }
                            ColumnLayout {
                                spacing: 4
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                Label {
                                    objectName: "CarouselCardHeader"
                                    text: carouselCard.item.Header
                                    font.pixelSize: 10
                                    font.letterSpacing: 1.2
                                    color: "#8B949E"
                                }
                                Label {
                                    text: carouselCard.item.Title
                                    font.pixelSize: 15
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Label {
                                    objectName: "CarouselCardState"
                                    text: carouselCard.item.StateText
                                    color: carouselCard.item.StateColour
                                    font.pixelSize: 11
                                }
                                ProgressBar {
                                    visible: carouselCard.item.Running
                                    from: 0
                                    to: 1
                                    value: workflowWindow.viewModel.ProgressKnown ? workflowWindow.viewModel.Progress : 0
                                    indeterminate: !workflowWindow.viewModel.ProgressKnown
                                    Layout.preferredHeight: 6
                                    Layout.fillWidth: true
                                }
                                Label {
                                    visible: text !== ""
                                    text: carouselCard.item.Detail
                                    font.pixelSize: 11
                                    color: "#8B949E"
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                            }
                        }
                    }
                }
            }

            // The run bar: the status with the running step's progress, and the answers.
            Rectangle {
                Layout.columnSpan: 3
                Layout.fillWidth: true
                Layout.preferredHeight: runBar.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.C_1B212B
                }
                GridLayout {
                    id: runBar
                    columns: 2
                    columnSpacing: 10
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    ColumnLayout {
                        spacing: 4
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        Label {
                            objectName: "RunStatusText"
                            text: workflowWindow.viewModel.Status
                            font.pixelSize: 12
                            color: workflowWindow.viewModel.StatusIsError ? Theme.C_F85149 : Theme.TextPrimaryBrush
                            opacity: workflowWindow.viewModel.StatusIsError ? 1 : 0.75
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        Label {
                            objectName: "SkipsNoteText"
                            text: workflowWindow.viewModel.SkipsNote
                            visible: text.length > 0 && !workflowWindow.viewModel.Busy
                            font.pixelSize: 11
                            color: Theme.WarnBrush
                            wrapMode: Text.Wrap
                            Layout.fillWidth: true
                        }
                        ProgressBar {
                            objectName: "RunProgressBar"
                            from: 0
                            to: 1
                            value: workflowWindow.viewModel.Progress
                            indeterminate: !workflowWindow.viewModel.ProgressKnown
                            visible: workflowWindow.viewModel.CanCancel
                            Layout.preferredHeight: 5
                            Layout.maximumWidth: 560
                            Layout.fillWidth: true
                        }
                    }
                    RowLayout {
                        spacing: 10
                        VButton {
                            objectName: "RunCancelButton"
                            text: "Cancel"
                            visible: workflowWindow.viewModel.CanCancel
                            focusPolicy: Qt.NoFocus
                            onPressed: workflowWindow.viewModel.Cancel()
                        }
                        VButton {
                            objectName: "StopHereButton"
                            text: "Stop here"
                            visible: workflowWindow.viewModel.Paused
                            focusPolicy: Qt.NoFocus
                            ToolTip.visible: hovered
                            ToolTip.text: "Stop the run before this step; what ran is kept"
                            onPressed: workflowWindow.viewModel.StopHere()
                        }
                        VButton {
                            objectName: "SkipStepButton"
                            text: "Skip this step"
                            visible: workflowWindow.viewModel.CanSkipStep
                            focusPolicy: Qt.NoFocus
                            ToolTip.visible: hovered
                            ToolTip.text: "Do not run this step: the picture goes on to the next step as it is"
                            onPressed: workflowWindow.viewModel.SkipStep()
                        }
                        VButton {
                            objectName: "ContinueButton"
                            text: "Continue"
                            visible: workflowWindow.viewModel.Paused
                            focusPolicy: Qt.NoFocus
                            kind: "accent"
                            Layout.minimumWidth: 110
                            ToolTip.visible: hovered
                            ToolTip.text: "Run this step with these settings and go on"
                            onPressed: workflowWindow.viewModel.Continue()
                        }
                        VButton {
                            objectName: "RunAllButton"
                            text: "Run all"
                            enabled: workflowWindow.viewModel.Idle
                            focusPolicy: Qt.NoFocus
                            kind: "accent"
                            Layout.minimumWidth: 110
                            ToolTip.visible: hovered
                            ToolTip.text: "Runs every step that has not run with its present settings, pausing before the steps set to pause"
                            onPressed: workflowWindow.viewModel.RunAll()
                        }
                        VButton {
                            objectName: "OpenEditorButton"
                            text: "Open in the editor"
                            visible: !workflowWindow.viewModel.Busy
                            enabled: workflowWindow.viewModel.CanOpenEditor && workflowWindow.editorHandOff !== null
                            focusPolicy: Qt.NoFocus
                            // Marked as done once the result is made and fresh.
                            kind: workflowWindow.viewModel.ResultReady ? "done" : ""
                            ToolTip.visible: hovered
                            ToolTip.text: "The result as a picture and a stars layer, to stretch and finish"
                            onPressed: workflowWindow.editorHandOff.OnOpenEditor()
                        }
                        VButton {
                            objectName: "WorkflowCloseButton"
                            text: "Close"
                            enabled: workflowWindow.viewModel.Idle
                            onPressed: workflowWindow.close()
                        }
                    }
                }
            }
        }
    }
    VSaveDialog {
        id: workflowSaveDialog
        objectName: "WorkflowSaveDialog"
        title: "Save the workflow's settings"
        defaultSuffix: "vdflow"
        nameFilters: ["Veldrin workflow settings (*.vdflow)"]
        onChosen: (file) => workflowWindow.viewModel.SaveSettings(file)
    }
    VOpenDialog {
        id: workflowLoadDialog
        objectName: "WorkflowLoadDialog"
        title: "Load workflow settings"
        acceptLabel: "Load"
        nameFilters: ["Veldrin workflow settings (*.vdflow)", "All files (*)"]
        onChosen: file => workflowWindow.viewModel.LoadSettings(file)
    }
}
