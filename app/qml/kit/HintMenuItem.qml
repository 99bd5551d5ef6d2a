import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A menu entry with its key's hint at the right, both whole: the menu is as wide as its widest entry needs.
MenuItem {
    id: entry
    property string hint
    implicitWidth: Math.max(200, row.implicitWidth + leftPadding + rightPadding)
    contentItem: RowLayout {
        id: row
        spacing: 24
        Text {
            Layout.fillWidth: true
            text: entry.text
            font: entry.font
            color: entry.enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
            verticalAlignment: Text.AlignVCenter
        }
        Text {
            visible: entry.hint !== ""
            text: entry.hint
            font: entry.font
            color: Theme.TextMutedBrush
            verticalAlignment: Text.AlignVCenter
        }
    }
}
