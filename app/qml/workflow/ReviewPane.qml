import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The review of a paused step in place of the graph: the header, the canvas with the after (or before) picture,
// the full-size window where zoomed in and, at the crop step, the crop box; the busy card while a preview is made
// and the strip of controls under it. The canvas reports each view change to the model; the crop box's drags come
// back through its edit signals.
GridLayout {
    id: pane
    objectName: "ReviewPane"
    required property QtObject viewModel
    columns: 1
    rowSpacing: 6

    VText {
        objectName: "ReviewHeaderText"
        text: pane.viewModel.ReviewHeaderText
        wrapMode: Text.Wrap
        size: 12
        color: Theme.C_9FC2DC
        Layout.fillWidth: true
    }
    Rectangle {
        color: Theme.C_07090D
        radius: 10
        clip: true
        Layout.fillWidth: true
        Layout.fillHeight: true

        EditCanvas {
            id: canvas
            objectName: "ReviewCanvas"
            anchors.fill: parent
            preview: pane.viewModel.ReviewShown
            imageWidth: pane.viewModel.ReviewWidth
            imageHeight: pane.viewModel.ReviewHeight
            crop: pane.viewModel.ReviewCrop
            cropRect: pane.viewModel.ReviewCropRect
            isCropping: pane.viewModel.Crop.IsReviewCropping
            cropSelection: pane.viewModel.Crop.CropSelection
            cropRotation: pane.viewModel.Crop.CropRotation
            cropAspectRatio: pane.viewModel.Crop.CropAspectRatio
            onViewChanged: pane.viewModel.ReviewViewChanged(canvas.visibleRect, canvas.zoom)
            onCropSelectionEdited: selection => pane.viewModel.Crop.CropSelection = selection
            onCropRotationEdited: rotation => pane.viewModel.Crop.CropRotation = rotation
        }
        Rectangle {
            objectName: "ReviewUpdatingBadge"
            visible: pane.viewModel.ReviewUpdating
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.margins: 12
            color: Theme.C_11151D
            border.color: Theme.C_222A36
            radius: 8
            width: updatingText.implicitWidth + 20
            height: updatingText.implicitHeight + 8
            VText {
                id: updatingText
                anchors.centerIn: parent
                text: "Updating…"
                size: 11
                color: Theme.WarnBrush
            }
        }
        Item {
            visible: pane.viewModel.StepEditorKind !== "Crop"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            width: Math.max(beforeBadge.width, afterBadge.width)
            height: Math.max(beforeBadge.height, afterBadge.height)
            Rectangle {
                id: beforeBadge
                objectName: "ReviewBeforeBadge"
                visible: pane.viewModel.ReviewIsBefore
                anchors.right: parent.right
                color: Theme.BadBrush
                radius: 6
                width: beforeText.implicitWidth + 24
                height: beforeText.implicitHeight + 8
                VText { id: beforeText; anchors.centerIn: parent; text: "BEFORE"; size: 13; font.weight: 700; color: Theme.C_FFFFFF }
            }
            Rectangle {
                id: afterBadge
                objectName: "ReviewAfterBadge"
                visible: pane.viewModel.ReviewIsAfter
                anchors.right: parent.right
                color: Theme.GoodBrush
                radius: 6
                width: afterText.implicitWidth + 24
                height: afterText.implicitHeight + 8
                VText { id: afterText; anchors.centerIn: parent; text: "AFTER"; size: 13; font.weight: 700; color: Theme.C_FFFFFF }
            }
        }
        Rectangle {
            objectName: "ReviewBusyCard"
            visible: pane.viewModel.ReviewBusy
            anchors.centerIn: parent
            color: Theme.C_11151D
            border.color: Theme.C_222A36
            radius: 10
            width: busyColumn.implicitWidth + 36
            height: busyColumn.implicitHeight + 24
            ColumnLayout {
                id: busyColumn
                anchors.centerIn: parent
                spacing: 8
                VText { text: "Making the preview…"; size: 12 }
                ProgressBar {
                    from: 0
                    to: 1
                    value: pane.viewModel.Progress
                    indeterminate: !pane.viewModel.ProgressKnown
                    Layout.preferredWidth: 220
                    Layout.preferredHeight: 5
                }
            }
        }
    }
    RowLayout {
        spacing: 12
        Layout.topMargin: 2
        Layout.fillWidth: true
        VButton {
            objectName: "ShowBeforeToggle"
            text: "Show before"
            checkable: true
            visible: pane.viewModel.StepEditorKind !== "Crop"
            checked: pane.viewModel.ShowBefore
            onToggled: pane.viewModel.ShowBefore = checked
            ToolTip.visible: hovered
            ToolTip.text: "The same picture before this step, to compare"
        }
        VButton {
            objectName: "ReviewAutoTrimButton"
            text: "Auto-trim borders"
            visible: pane.viewModel.StepEditorKind === "Crop"
            onClicked: pane.viewModel.Crop.AutoTrimCrop()
            ToolTip.visible: hovered
            ToolTip.text: "Detect and trim dark or uncovered stacking borders around the edges"
        }
        VButton {
            objectName: "ReviewFullFrameButton"
            text: "Full frame"
            visible: pane.viewModel.StepEditorKind === "Crop"
            onClicked: pane.viewModel.Crop.ResetCropBox()
            ToolTip.visible: hovered
            ToolTip.text: "Reset the crop box and rotation to the whole picture"
        }
        VCheckBox {
            objectName: "ShowBackgroundCheck"
            text: "Show the background"
            visible: pane.viewModel.ReviewHasBackground
            checked: pane.viewModel.ReviewShowBackground
            onToggled: pane.viewModel.ReviewShowBackground = checked
            ToolTip.visible: hovered
            ToolTip.text: "Off to see the stars alone, on black"
        }
        VButton {
            objectName: "ReviewFitButton"
            text: "Fit"
            visible: pane.viewModel.ReviewFullSize
            onClicked: { canvas.fitMode = true; canvas.applyFit() }
            ToolTip.visible: hovered
            ToolTip.text: "The whole picture"
        }
        VButton {
            objectName: "ReviewActualButton"
            text: "1:1"
            visible: pane.viewModel.ReviewFullSize
            onClicked: canvas.zoomActual(1)
            ToolTip.visible: hovered
            ToolTip.text: "Full size: one picture pixel to one screen pixel"
        }
        VButton {
            objectName: "UpdatePreviewButton"
            text: "Update preview"
            visible: !pane.viewModel.ReviewLive
            onClicked: pane.viewModel.UpdatePreview()
            ToolTip.visible: hovered
            ToolTip.text: "Run the step with its present settings on this piece of the picture"
        }
        VText {
            objectName: "ReviewStaleText"
            visible: pane.viewModel.ReviewStale
            text: "Settings changed: update the preview"
            size: 11
            color: Theme.WarnBrush
            Layout.alignment: Qt.AlignVCenter
        }
        VText {
            objectName: "ReviewNoteText"
            kind: "muted"
            size: 11
            text: pane.viewModel.ReviewNote
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }
    // Full size once the session can render windows: the crop is framed whole, other steps start at 1:1.
    readonly property bool fullSize: viewModel.ReviewFullSize
    onFullSizeChanged: {
        if (fullSize)
            Qt.callLater(() => pane.viewModel.StepEditorKind === "Crop" ? canvas.applyFit() : canvas.zoomActual(1))
    }
}
