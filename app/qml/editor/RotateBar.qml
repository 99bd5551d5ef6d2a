import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The rotate tool above the picture: quarter and half turns, mirror and flip, and a turn by any angle. Each runs
// on the pool as one history step; none starts while another operation runs.
Rectangle {
    id: bar
    objectName: "RotateBar"
    required property QtObject controller
    required property QtObject viewModel
    visible: viewModel.CanvasTools.RotateActive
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
            Repeater {
                // Name, text, the turn's number, tip.
                model: [["RotateLeft90Button", "↺ 90°", 0, "Rotate 90° counter-clockwise"],
                        ["RotateRight90Button", "↻ 90°", 1, "Rotate 90° clockwise"],
                        ["Rotate180Button", "180°", 2, "Rotate 180°"],
                        ["MirrorButton", "Mirror ⇆", 3, "Swap left and right, as in a mirror"],
                        ["FlipButton", "Flip ⇅", 4, "Swap top and bottom"]]
                delegate: SmallButton {
                    required property var modelData
                    objectName: modelData[0]
                    text: modelData[1]
                    enabled: bar.viewModel.Idle
                    ToolTip.text: modelData[3]
                    onClicked: bar.viewModel.OrientAsync(modelData[2])
                }
            }
        }
        Row {
            spacing: 4
            HoverHandler { id: angleHover }
            ToolTip.visible: angleHover.hovered
            ToolTip.text: "Any angle, clockwise, to straighten a horizon or line the picture up (double-click the slider to reset to 0°). The picture grows to hold the turned corners; trim them with Crop"
            VText { text: "Angle"; size: 11; anchors.verticalCenter: parent.verticalCenter }
            Slider {
                objectName: "StraightenAngleSlider"
                width: 140
                height: 24
                from: -45
                to: 45
                stepSize: 0.1
                value: bar.viewModel.CanvasTools.StraightenAngle
                onMoved: bar.viewModel.CanvasTools.StraightenAngle = value
                SliderReset.property: "StraightenAngle"
                SliderReset.values: bar.viewModel.CanvasTools
            }
            VText {
                objectName: "StraightenAngleValue"
                width: 40
                size: 11
                anchors.verticalCenter: parent.verticalCenter
                text: bar.controller.FormatLike(bar.viewModel.CanvasTools.StraightenAngle, "+0.0;-0.0;0.0") + "°"
            }
            SmallButton {
                objectName: "RotateByAngleButton"
                kind: "accent"
                text: "Rotate"
                enabled: bar.viewModel.CanvasTools.CanRotateByAngle
                ToolTip.text: "Turn the picture by this angle"
                onClicked: bar.viewModel.RotateByAngleAsync()
            }
        }
    }
}
