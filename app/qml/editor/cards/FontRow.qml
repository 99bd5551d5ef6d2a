import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A row choosing a font family of the frame's list, the family names in the window's font (<name>Box). `frame`
// is the model holding the property and the list.
RowLayout {
    id: row
    required property QtObject frame
    required property string name
    property string label: ""
    spacing: 6
    Layout.fillWidth: true

    VText {
        text: row.label
        size: 12
        Layout.preferredWidth: 96
        Layout.alignment: Qt.AlignVCenter
    }
    VComboBox {
        id: box
        objectName: row.name + "Box"
        Layout.fillWidth: true
        Layout.minimumHeight: 26
        font.pixelSize: 12
        model: row.frame.FrameFonts
        currentIndex: row.frame.FrameFonts.indexOf(row.frame[row.name])
        onActivated: index => row.frame[row.name] = row.frame.FrameFonts[index]
        popup.height: Math.min(360, popup.contentItem.implicitHeight + 2)
    }
}
