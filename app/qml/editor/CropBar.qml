import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The crop tool's settings above the picture: the aspect, centring, quick boxes, the box's rotation and its
// summary with "Apply crop". The box itself is dragged on the canvas; every value here is the model's.
Rectangle {
    id: bar
    objectName: "CropBar"
    required property QtObject controller
    required property QtObject viewModel
    visible: viewModel.CanvasTools.IsCropping
    color: Theme.C_0E131B
    border.color: Theme.C_222A36
    border.width: 1
    radius: 8
    implicitHeight: flow.implicitHeight + 8

    component SmallButton: VButton {
        size: 11
        leftPadding: 7; rightPadding: 7; topPadding: 1; bottomPadding: 1
        ToolTip.visible: hovered && ToolTip.text !== ""
    }

    Flow {
        id: flow
        x: 8
        y: 4
        width: bar.width - 16
        spacing: 10

        Row {
            spacing: 4
            VText { text: "Aspect"; size: 11; anchors.verticalCenter: parent.verticalCenter }
            VComboBox {
                objectName: "CropAspectIndexBox"
                width: 96
                height: 24
                model: bar.viewModel.CanvasTools.CropAspectNames
                currentIndex: bar.viewModel.CanvasTools.CropAspectIndex
                onActivated: index => bar.viewModel.CanvasTools.CropAspectIndex = index
            }
        }
        VCheckBox {
            objectName: "CropCentredCheck"
            text: "Keep centred"
            font.pixelSize: 11
            checked: bar.viewModel.CanvasTools.CropCentred
            onToggled: bar.viewModel.CanvasTools.CropCentred = checked
            ToolTip.visible: hovered
            ToolTip.text: "Dragging a side or corner moves the opposite one too, so the crop stays centred on the middle of the picture. Hold Alt while dragging to do the other"
        }
        Row {
            spacing: 4
            VText { text: "From each side"; size: 11; anchors.verticalCenter: parent.verticalCenter }
            Repeater {
                model: ["1", "2", "5"]
                delegate: SmallButton {
                    required property string modelData
                    objectName: "CropInset" + modelData + "Button"
                    text: modelData + "%"
                    ToolTip.text: "The box " + modelData + "% in from each side"
                    onClicked: bar.controller.OnCropInset(modelData)
                }
            }
        }
        Row {
            spacing: 4
            SmallButton {
                objectName: "AutoTrimButton"
                text: "Auto-trim"
                ToolTip.text: "Find and trim dark or uncovered stacking borders round the edges"
                onClicked: bar.viewModel.CanvasTools.AutoTrimCrop()
            }
            SmallButton {
                objectName: "FullFrameButton"
                text: "Full frame"
                ToolTip.text: "The box and its rotation back to the whole picture"
                onClicked: bar.viewModel.CanvasTools.ResetCropBox()
            }
        }
        Row {
            spacing: 4
            HoverHandler { id: rotationHover }
            ToolTip.visible: rotationHover.hovered
            ToolTip.text: "Rotate the crop box (double-click the slider to reset to 0°; hold Shift while dragging on the picture to snap by 15°)"
            VText { text: "Rotation"; size: 11; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                objectName: "CropRotationSlider"
                width: 110
                height: 24
                from: -180
                to: 180
                stepSize: 0.1
                value: bar.viewModel.CanvasTools.CropRotation
                onMoved: bar.viewModel.CanvasTools.CropRotation = value
                SliderReset.property: "CropRotation"
                SliderReset.values: bar.viewModel.CanvasTools
            }
            VText {
                objectName: "CropRotationValue"
                width: 40
                size: 11
                anchors.verticalCenter: parent.verticalCenter
                text: bar.controller.FormatLike(bar.viewModel.CanvasTools.CropRotation, "+0.0;-0.0;0.0") + "°"
            }
            SmallButton {
                objectName: "CropLeft90Button"
                text: "↺ 90°"
                ToolTip.text: "Turn the box 90° counter-clockwise"
                onClicked: bar.viewModel.CanvasTools.RotateCropBy90(-90)
            }
            SmallButton {
                objectName: "CropRight90Button"
                text: "↻ 90°"
                ToolTip.text: "Turn the box 90° clockwise"
                onClicked: bar.viewModel.CanvasTools.RotateCropBy90(90)
            }
            SmallButton {
                objectName: "CropZeroButton"
                text: "0°"
                enabled: bar.viewModel.CanvasTools.HasCropRotation
                ToolTip.text: "The box straight again"
                onClicked: bar.viewModel.CanvasTools.CropRotation = 0
            }
        }
        Row {
            spacing: 6
            VText {
                objectName: "CropSummaryText"
                kind: "muted"
                text: bar.viewModel.CanvasTools.CropSummary
                anchors.verticalCenter: parent.verticalCenter
            }
            SmallButton {
                objectName: "ApplyCropButton"
                kind: "accent"
                text: "Apply crop"
                enabled: bar.viewModel.CanvasTools.CanApplyCrop
                ToolTip.text: "Crop the picture (and its stars layer, if separated) to the box; the stretch stays as it is"
                onClicked: bar.viewModel.ApplyCropAsync()
            }
        }
    }
}
