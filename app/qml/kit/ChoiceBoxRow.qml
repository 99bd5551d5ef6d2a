import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One choice setting: its label (76 wide, with the setting's tip) and a choice box filling the rest, at least 28
// high, showing `items` with the index property `name` of `values` bound both ways. The box is named
// <itemName>Box (the property's name by default).
GridLayout {
    id: row
    required property QtObject values
    required property string name
    property string itemName: name
    property var items: []
    property string label: ""
    property string tip: ""
    columns: 2
    columnSpacing: 6
    Layout.fillWidth: true

    VText {
        text: row.label
        size: 12
        elide: Text.ElideRight
        Layout.preferredWidth: 76
        Layout.alignment: Qt.AlignVCenter
        ToolTip.visible: row.tip !== "" && labelHover.hovered
        ToolTip.text: row.tip
        HoverHandler { id: labelHover }
    }
    VComboBox {
        objectName: row.itemName + "Box"
        model: row.items
        currentIndex: row.values[row.name]
        onActivated: index => row.values[row.name] = index
        Layout.fillWidth: true
        Layout.minimumHeight: 28
    }
}
