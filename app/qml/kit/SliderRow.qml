import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One slider setting: its label (96 wide unless set, with the setting's tip), the slider bound both ways to the
// property `name` of `values`, and the value (42 wide unless set) written by `formatter.FormatLike` in `format`. A
// double-click on the slider puts the property back to the default `values` names for it (SliderReset). Items are
// named after the property: <name>Label, <name>Slider, <name>Value.
GridLayout {
    id: row
    required property QtObject values
    required property string name
    // Writes the value: an object with FormatLike(value, pattern), the user's culture.
    required property QtObject formatter
    property string label: ""
    property string tip: ""
    property real from: 0
    property real to: 1
    // A tick step the slider snaps to; 0 for none.
    property real step: 0
    property string format: "0.00"
    // Written after the formatted value, such as "%" for a value already in percent.
    property string suffix: ""
    property real labelWidth: 96
    property real valueWidth: 42
    columns: 3
    columnSpacing: 6
    Layout.fillWidth: true

    VText {
        objectName: row.name + "Label"
        text: row.label
        size: 12
        elide: Text.ElideRight
        Layout.preferredWidth: row.labelWidth
        Layout.alignment: Qt.AlignVCenter
        ToolTip.visible: row.tip !== "" && labelHover.hovered
        ToolTip.text: row.tip
        HoverHandler { id: labelHover }
    }
    VSlider {
        objectName: row.name + "Slider"
        Layout.fillWidth: true
        Layout.minimumHeight: 24
        from: row.from
        to: row.to
        stepSize: row.step
        snapMode: row.step > 0 ? Slider.SnapAlways : Slider.NoSnap
        value: row.values[row.name]
        onMoved: row.values[row.name] = value
        SliderReset.property: row.name
        SliderReset.values: row.values
    }
    VText {
        objectName: row.name + "Value"
        kind: "muted"
        size: 12
        horizontalAlignment: Text.AlignRight
        Layout.preferredWidth: row.valueWidth
        Layout.alignment: Qt.AlignVCenter
        text: row.formatter.FormatLike(row.values[row.name], row.format) + row.suffix
    }
}
