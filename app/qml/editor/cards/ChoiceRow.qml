import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One choice of a card: the name and a box whose chosen index is the model's property `name` (<name>Box). Without
// a label the name's column stays empty.
RowLayout {
    id: row
    required property QtObject viewModel
    required property string name
    property string label: ""
    property string tip: ""
    property var choices: []
    property string boxName: name + "Box"
    spacing: 6
    Layout.fillWidth: true
    Layout.topMargin: label === "" ? 0 : 2
    Layout.bottomMargin: label === "" ? 0 : 2

    VText {
        text: row.label
        size: 12
        Layout.preferredWidth: 96
        Layout.alignment: Qt.AlignVCenter
    }
    VComboBox {
        objectName: row.boxName
        Layout.fillWidth: true
        Layout.minimumHeight: 26
        font.pixelSize: 12
        model: row.choices
        currentIndex: row.viewModel[row.name]
        onActivated: index => row.viewModel[row.name] = index
        ToolTip.visible: row.tip !== "" && hovered
        ToolTip.text: row.tip
    }
}
