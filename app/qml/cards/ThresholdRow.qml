import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One threshold of the screening card: its name, a slider that never takes the keyboard focus and goes back to the
// default on a double click, the value as text, and the hint under it. `member` names the screening panel's
// property; the slider's object name is the member's followed by "Slider", the value's by "Value".
ColumnLayout {
    id: row
    required property QtObject panel
    required property QtObject defaults
    required property string member
    property string label
    property string tip
    property string hint
    property real from
    property real to
    property real step: 1
    property string valueText
    readonly property alias slider: slider

    Layout.fillWidth: true
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        ToolTip.visible: rowHover.hovered && !slider.hovered && row.tip !== ""
        ToolTip.delay: 600
        ToolTip.text: row.tip
        HoverHandler { id: rowHover }

        VText {
            Layout.preferredWidth: 118
            Layout.alignment: Qt.AlignVCenter
            text: row.label
        }
        Slider {
            id: slider
            objectName: row.member + "Slider"
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            Layout.preferredWidth: 100
            Layout.topMargin: -6
            Layout.bottomMargin: -6
            focusPolicy: Qt.NoFocus
            from: row.from
            to: row.to
            stepSize: row.step
            snapMode: Slider.SnapAlways
            value: row.panel[row.member]
            onMoved: row.panel[row.member] = value
            SliderReset.property: row.member
            SliderReset.values: row.defaults
        }
        Text {
            objectName: row.member + "Value"
            Layout.preferredWidth: 46
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: row.valueText
            color: Theme.TextPrimaryBrush
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    Muted {
        Layout.fillWidth: true
        Layout.preferredWidth: 0
        Layout.leftMargin: 128
        Layout.topMargin: -2
        Layout.bottomMargin: 4
        visible: row.hint !== ""
        text: row.hint
        wrapMode: Text.Wrap
    }
}
