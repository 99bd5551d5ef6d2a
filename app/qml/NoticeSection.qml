import QtQuick
import QtQuick.Layouts
import Veldrin

// One notice in full in the notices' Details: its caption (`text`) over the whole text.
ColumnLayout {
    id: section
    property string text
    property string notice
    property color colour: Theme.C_9FC2DC
    objectName: "NoticeSection"
    Layout.preferredWidth: 440
    spacing: 4
    SectionLabel { text: section.text }
    Text {
        Layout.preferredWidth: 440
        text: section.notice
        color: section.colour
        font.pixelSize: 13
        lineHeight: 19
        lineHeightMode: Text.FixedHeight
        wrapMode: Text.Wrap
    }
}
