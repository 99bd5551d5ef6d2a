import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One slider setting of a card: the name (with the setting's tip), the slider bound both ways to the model's
// property `name`, and its value in `format` ("0.00", "P0": the user's culture). A double-click on the slider puts
// the property back to the model's default. Items are named after the property: <name>Label, <name>Slider,
// <name>Value (or after `itemName`).
RowLayout {
    id: row
    required property QtObject controller
    required property QtObject viewModel
    required property string name
    // What the row's items are named after, when two rows set one property.
    property string itemName: name
    property string label: ""
    property string tip: ""
    property real from: 0
    property real to: 1
    property string format: "0.00"
    // Whole steps the slider snaps to; 0 for a continuous slider.
    property real stepSize: 0
    // Written after the number ("°").
    property string suffix: ""
    // A colour band's dot before the name; none when transparent.
    property color swatch: "transparent"
    spacing: 6
    Layout.fillWidth: true

    Row {
        spacing: 6
        Layout.preferredWidth: 96
        Layout.alignment: Qt.AlignVCenter
        ToolTip.visible: row.tip !== "" && labelHover.hovered
        ToolTip.text: row.tip
        HoverHandler { id: labelHover }
        Rectangle {
            visible: row.swatch.a > 0
            width: 8
            height: 8
            radius: 4
            color: row.swatch
            anchors.verticalCenter: parent.verticalCenter
        }
        VText {
            objectName: row.itemName + "Label"
            text: row.label
            size: 12
            elide: Text.ElideRight
            width: 96 - (row.swatch.a > 0 ? 14 : 0)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Slider {
        objectName: row.itemName + "Slider"
        Layout.fillWidth: true
        Layout.minimumHeight: 24
        from: row.from
        to: row.to
        stepSize: row.stepSize
        snapMode: row.stepSize > 0 ? Slider.SnapAlways : Slider.NoSnap
        value: row.viewModel[row.name]
        onMoved: row.viewModel[row.name] = value
        SliderReset.property: row.name
        SliderReset.values: row.viewModel
    }
    VText {
        objectName: row.itemName + "Value"
        kind: "muted"
        size: 12
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: 42
        Layout.alignment: Qt.AlignVCenter
        text: row.controller.FormatLike(row.viewModel[row.name], row.format) + row.suffix
    }
}
