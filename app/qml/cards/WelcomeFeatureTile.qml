import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One feature of the welcome card: its icon in the feature's tint, its title, its brief and "More ›".
VButton {
    id: tile
    required property var feature
    objectName: "WelcomeFeatureTile"
    kind: "feature"
    text: feature.Title
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: "More about it"

    contentItem: ColumnLayout {
        spacing: 8
        Rectangle {
            Layout.preferredWidth: 34
            Layout.preferredHeight: 34
            radius: 9
            color: Theme.C_1A2029
            border.width: 1
            border.color: Theme.C_2A3340
            Icon {
                anchors.centerIn: parent
                width: 18
                height: 18
                path: tile.feature.Icon
                colour: tile.feature.Tint
            }
        }
        Text {
            Layout.fillWidth: true
            text: tile.feature.Title
            color: Theme.TextPrimaryBrush
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: tile.feature.Brief
            color: Theme.C_AAB4C0
            font.pixelSize: 12
            lineHeight: 17
            lineHeightMode: Text.FixedHeight
            wrapMode: Text.Wrap
            verticalAlignment: Text.AlignTop
        }
        Text {
            text: "More ›"
            color: tile.feature.Tint
            font.pixelSize: 11
        }
    }
}
