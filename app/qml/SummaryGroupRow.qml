import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One line of the summary: the target and filter (all its frames), the kept, weaker and unusable counts (each
// narrows the list to its frames), the good time with its share, the space it frees and its move button.
Rectangle {
    id: line
    required property var group
    required property int groupIndex
    required property QtObject summary
    required property var widths
    readonly property string text: group.Label

    objectName: "SummaryRow"
    color: "transparent"
    opacity: group.IsQuiet ? 0.55 : 1
    implicitHeight: cells.implicitHeight + 16
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.C_1B212B
    }

    function pick(kind) {
        line.summary.OpenSummaryPickCommand.Run({ "Index": line.groupIndex, "Kind": kind })
    }

    RowLayout {
        id: cells
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 0

        Item {
            Layout.preferredWidth: line.widths[0]
            Layout.fillHeight: true
            VButton {
                objectName: "SummaryRowLink"
                kind: "rowlink"
                focusPolicy: Qt.NoFocus
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - 8)
                text: line.group.Label
                contentItem: Text {
                    text: line.group.Label
                    font.weight: Font.DemiBold
                    color: Theme.TextPrimaryBrush
                    elide: Text.ElideRight
                }
                onClicked: line.pick("all")
                ToolTip.visible: hovered
                ToolTip.text: "Show all frames: " + line.group.AllTitle
            }
        }
        Row {
            Layout.preferredWidth: line.widths[1]
            Layout.alignment: Qt.AlignVCenter
            spacing: 4
            VButton {
                objectName: "SummaryRowLink"
                kind: "link"
                tone: "good"
                focusPolicy: Qt.NoFocus
                text: line.group.KeptText
                enabled: line.group.HasKept
                onClicked: line.pick("kept")
                ToolTip.visible: hovered
                ToolTip.text: "Show the frames that stay"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: line.group.HasWeaker
                text: "·"
                color: Theme.C_6B7683
            }
            VButton {
                objectName: "SummaryRowLink"
                kind: "link"
                tone: "warn"
                focusPolicy: Qt.NoFocus
                visible: line.group.HasWeaker
                text: line.group.WeakerText
                onClicked: line.pick("weaker")
                ToolTip.visible: hovered
                ToolTip.text: "Show the weaker rejected frames"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: line.group.HasUnusable
                text: "·"
                color: Theme.C_6B7683
            }
            VButton {
                objectName: "SummaryRowLink"
                kind: "link"
                tone: "bad"
                focusPolicy: Qt.NoFocus
                visible: line.group.HasUnusable
                text: line.group.UnusableText
                onClicked: line.pick("unusable")
                ToolTip.visible: hovered
                ToolTip.text: "Show the unusable frames"
            }
        }
        ColumnLayout {
            Layout.preferredWidth: line.widths[2]
            Layout.maximumWidth: line.widths[2]
            Layout.alignment: Qt.AlignVCenter
            spacing: 3
            VText {
                Layout.rightMargin: 16
                text: line.group.Integration
                size: 12
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.rightMargin: 16
                implicitHeight: 4
                radius: 2
                color: Theme.C_3A2A12
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, line.group.KeptShare))
                    height: parent.height
                    radius: 2
                    color: Theme.GoodBrush
                }
            }
        }
        VText {
            Layout.preferredWidth: line.widths[3]
            Layout.alignment: Qt.AlignVCenter
            text: line.group.Freed
            font.weight: Font.DemiBold
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            VButton {
                objectName: "SummaryRowMoveButton"
                kind: "rowmove"
                tone: line.group.NeedsLook ? "warn" : ""
                focusPolicy: Qt.NoFocus
                anchors.verticalCenter: parent.verticalCenter
                visible: !line.group.IsQuiet
                text: line.group.MoveLabel
                onClicked: line.summary.MoveGroupCommand.Run(line.groupIndex)
                ToolTip.visible: hovered && line.group.AdviceTip !== ""
                ToolTip.text: line.group.AdviceTip
            }
        }
    }
}
