import QtQuick
import QtQuick.Controls
import Veldrin

// One kind of problem that rejects a frame, ticked two-way on the screening panel's `member`. A refused untick
// (the last kind ticked) shows ticked again, as the panel keeps it.
VCheckBox {
    id: box
    required property QtObject panel
    required property string member
    property string tip
    objectName: member + "Check"
    checked: panel[member]
    onToggled: {
        panel[member] = checked
        checked = Qt.binding(() => box.panel[box.member])
    }
    ToolTip.visible: hovered && tip !== ""
    ToolTip.delay: 600
    ToolTip.text: tip
}
