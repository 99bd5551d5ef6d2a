import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The stamp's settings above the picture: heal or clone, the brush's size, hardness and opacity, and the layer it
// paints. The strokes themselves are painted on the canvas; every value here is the model's.
Rectangle {
    id: bar
    objectName: "StampBar"
    required property QtObject controller
    required property QtObject viewModel
    readonly property QtObject stamp: viewModel.Stamp
    visible: viewModel.CanvasTools.StampActive
    color: Theme.C_0E131B
    border.color: Theme.C_222A36
    border.width: 1
    radius: 8
    implicitHeight: flow.implicitHeight + 8

    // A label, a slider over one of the stamp's values and the value's text.
    component StampSlider: Row {
        id: group
        required property string name
        required property string label
        required property real sliderWidth
        required property real valueWidth
        property real from: 0
        property real to: 1
        property string tip: ""
        spacing: 4
        ToolTip.visible: groupHover.hovered
        ToolTip.text: tip
        HoverHandler { id: groupHover }
        VText { text: group.label; size: 11; anchors.verticalCenter: parent.verticalCenter }
        Slider {
            objectName: "Stamp" + group.name + "Slider"
            width: group.sliderWidth
            height: 24
            from: group.from
            to: group.to
            value: bar.stamp["Stamp" + group.name]
            onMoved: bar.stamp["Stamp" + group.name] = value
            anchors.verticalCenter: parent.verticalCenter
        }
        Muted {
            objectName: "Stamp" + group.name + "Value"
            text: bar.stamp["Stamp" + group.name + "Text"]
            size: 11
            width: group.valueWidth
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Flow {
        id: flow
        x: 8
        y: 4
        width: bar.width - 16
        spacing: 10

        Segment {
            Row {
                SegToggle {
                    objectName: "StampHealToggle"
                    kind: "seg"
                    text: "Heal"
                    font.pixelSize: 11
                    leftPadding: 8; rightPadding: 8; topPadding: 1; bottomPadding: 1
                    checked: bar.stamp.StampHeal
                    onClicked: {
                        bar.controller.OnStampHeal()
                        checked = Qt.binding(() => bar.stamp.StampHeal)
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: "Copies the source's texture and noise but, as the stroke ends, shifts it to the level and color round the stroke so it joins without a seam. For star halos and gradients"
                }
                SegToggle {
                    objectName: "StampCloneToggle"
                    kind: "seg"
                    text: "Clone"
                    font.pixelSize: 11
                    leftPadding: 8; rightPadding: 8; topPadding: 1; bottomPadding: 1
                    checked: !bar.stamp.StampHeal
                    onClicked: {
                        bar.controller.OnStampClone()
                        checked = Qt.binding(() => !bar.stamp.StampHeal)
                    }
                    ToolTip.visible: hovered
                    ToolTip.text: "Copies the source as it is. Pick a source of the same brightness"
                }
            }
        }
        StampSlider {
            name: "Radius"
            label: "Size"
            sliderWidth: 90
            valueWidth: 42
            from: 2
            to: 400
            tip: "The brush radius in picture pixels ([ and ] change it)"
        }
        StampSlider {
            name: "Hardness"
            label: "Hardness"
            sliderWidth: 70
            valueWidth: 34
            tip: "How much of the brush is painted in full (the dashed circle); the rest falls off softly to nothing at the edge"
        }
        StampSlider {
            name: "Opacity"
            label: "Opacity"
            sliderWidth: 70
            valueWidth: 34
            from: 0.05
            tip: "How much of the source shows through. It is the stroke's: going over a spot again in the same stroke does not add"
        }
        VText {
            objectName: "StampLayerText"
            text: bar.viewModel.ActiveLayerSectionLabel
            size: 10.5
            font.weight: Font.DemiBold
            color: Theme.C_9FC2DC
            height: 24
            verticalAlignment: Text.AlignVCenter
            ToolTip.visible: layerHover.hovered
            ToolTip.text: "The layer the stamp paints: the one picked at the top of the panel. A star's halo is in the STARS layer"
            HoverHandler { id: layerHover }
        }
    }
}
