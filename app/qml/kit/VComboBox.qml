import QtQuick
import QtQuick.Controls
import Veldrin

// A choice box drawn in the theme's colours. The style's own box lays white highlights over its face, which would
// break the red-only look at night; this one draws only theme colours. Disabled, its text and edge grey out as the
// kit's other controls do.
ComboBox {
    id: box
    font.pixelSize: 11
    palette.buttonText: enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
    palette.text: enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 26
        radius: 6
        color: box.down ? Theme.C_141A23 : Theme.C_1A2029
        border.width: 1
        border.color: box.visualFocus ? Theme.AccentBrush : box.enabled ? Theme.PanelBorderBrush : Theme.C_1B212B
    }
}
