import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The crop step's settings: auto-trim or the full frame, the aspect, the rotation with its quick turns, the
// summary, and "Set crop on picture…", which runs what the crop needs and pauses at it to frame the box. A label
// keeps the width of its text however narrow the panel; the controls beside it give way.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor): the crop step's.
    required property QtObject step
    spacing: 6
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    Flow {
        spacing: 6
        Layout.fillWidth: true
        VButton {
            objectName: "CropAutoTrimButton"
            text: "Auto-trim borders"
            ToolTip.visible: hovered
            ToolTip.text: "Detect and trim dark or uncovered stacking borders around the edges"
            onClicked: editor.step.AutoTrimCrop()
        }
        VButton {
            objectName: "CropFullFrameButton"
            text: "Full frame"
            ToolTip.visible: hovered
            ToolTip.text: "Reset the crop box and rotation to the whole picture"
            onClicked: editor.step.ResetCropBox()
        }
    }
    GridLayout {
        columns: 2
        columnSpacing: 6
        Layout.fillWidth: true
        VText {
            objectName: "CropAspectLabel"
            text: "Aspect ratio"
            size: 12
            Layout.preferredWidth: 96
            Layout.minimumWidth: implicitWidth
        }
        VComboBox {
            objectName: "CropAspectBox"
            model: editor.step.CropAspectNames
            currentIndex: editor.step.CropAspectIndex
            onActivated: index => editor.step.CropAspectIndex = index
            Layout.fillWidth: true
            Layout.minimumHeight: 26
        }
    }
    GridLayout {
        columns: 3
        columnSpacing: 6
        Layout.fillWidth: true
        VText {
            objectName: "CropRotationLabel"
            text: "Rotation"
            size: 12
            Layout.preferredWidth: 96
            Layout.minimumWidth: implicitWidth
            ToolTip.visible: rotationHover.hovered
            ToolTip.text: "Rotate the crop box (double-click the slider to reset to 0°; hold Shift while dragging on the canvas to snap by 15°)"
            HoverHandler { id: rotationHover }
        }
        VSlider {
            objectName: "CropRotationSlider"
            from: -180
            to: 180
            value: editor.step.CropRotation
            onMoved: editor.step.CropRotation = value
            Layout.fillWidth: true
            SliderReset.property: "CropRotation"
            SliderReset.values: editor.step
        }
        VText {
            objectName: "CropRotationValue"
            kind: "muted"
            size: 12
            horizontalAlignment: Text.AlignRight
            Layout.preferredWidth: 50
            Layout.minimumWidth: implicitWidth
            text: editor.viewModel.FormatLike(editor.step.CropRotation, "+0.0;-0.0;0.0") + "°"
        }
    }
    GridLayout {
        columns: 2
        columnSpacing: 6
        Layout.fillWidth: true
        VText {
            objectName: "CropQuickTurnLabel"
            text: "Quick turn"
            size: 12
            Layout.preferredWidth: 96
            Layout.minimumWidth: implicitWidth
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 4
        }
        // The turns wrap onto a second line rather than push past the panel's edge or over their label.
        Flow {
            objectName: "CropQuickTurns"
            spacing: 6
            Layout.fillWidth: true
            VButton {
                objectName: "CropTurnLeftButton"
                text: "↺ 90°"
                leftPadding: 8; rightPadding: 8; topPadding: 3; bottomPadding: 3
                ToolTip.visible: hovered
                ToolTip.text: "Rotate 90° counter-clockwise"
                onClicked: editor.step.RotateCropBy90(-90)
            }
            VButton {
                objectName: "CropTurnRightButton"
                text: "↻ 90°"
                leftPadding: 8; rightPadding: 8; topPadding: 3; bottomPadding: 3
                ToolTip.visible: hovered
                ToolTip.text: "Rotate 90° clockwise"
                onClicked: editor.step.RotateCropBy90(90)
            }
            VButton {
                objectName: "CropTurn180Button"
                text: "180°"
                leftPadding: 8; rightPadding: 8; topPadding: 3; bottomPadding: 3
                ToolTip.visible: hovered
                ToolTip.text: "Rotate 180°"
                onClicked: editor.step.RotateCrop180()
            }
            VButton {
                objectName: "CropZeroButton"
                text: "0°"
                enabled: editor.step.HasCropRotation
                leftPadding: 8; rightPadding: 8; topPadding: 3; bottomPadding: 3
                ToolTip.visible: hovered
                ToolTip.text: "Reset rotation angle to 0°"
                onClicked: editor.step.CropRotation = 0
            }
        }
    }
    VText {
        objectName: "CropSummaryText"
        kind: "muted"
        size: 12
        text: editor.step.CropSummary
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    VButton {
        objectName: "SetCropButton"
        kind: "accent"
        text: "Set crop on picture…"
        visible: editor.viewModel.Idle
        focusPolicy: Qt.NoFocus
        Layout.fillWidth: true
        Layout.topMargin: 4
        ToolTip.visible: hovered
        ToolTip.text: "Builds the stack (if not built yet) and opens the interactive crop box on the picture so you can frame it visually"
        onPressed: editor.viewModel.AdjustCropStep()
    }
}
