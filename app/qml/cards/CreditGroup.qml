import QtQuick
import QtQuick.Layouts
import Veldrin

// One group of the about card's credits: a heading over a wrapping body.
ColumnLayout {
    property string heading
    property string body
    Layout.fillWidth: true
    spacing: 2
    Text {
        text: parent.heading
        color: Theme.TextPrimaryBrush
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    Text {
        Layout.fillWidth: true
        text: parent.body
        color: Theme.C_C9D3DD
        font.pointSize: 0.75 * 12.5
        lineHeight: 18
        lineHeightMode: Text.FixedHeight
        wrapMode: Text.Wrap
    }
}
