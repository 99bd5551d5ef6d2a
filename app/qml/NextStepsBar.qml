import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The bar offered once after a scan: how it went, the three views that show it, "Don't show again" and the cross.
Rectangle {
    id: bar
    required property QtObject viewModel
    readonly property QtObject notices: viewModel.Notices

    objectName: "NextStepsBar"
    visible: notices.NextStepsVisible
    color: Theme.C_141A2A
    implicitHeight: visible ? row.implicitHeight + 20 : 0
    // Below 1100 (the window's minimum, or a larger interface size) the three views show their icons alone, their
    // names in their tooltips, and how it went is cut short where it must be, in full in its tooltip.
    readonly property bool tight: width < 1100
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.C_2E3A55
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Text {
            objectName: "NextStepsText"
            Layout.alignment: Qt.AlignVCenter
            Layout.fillWidth: bar.tight
            Layout.minimumWidth: bar.tight ? 120 : implicitWidth
            elide: Text.ElideRight
            ToolTip.visible: truncated && textHover.hovered
            ToolTip.text: bar.notices.NextStepsText
            HoverHandler { id: textHover }
            textFormat: Text.StyledText
            text: "<b>" + bar.notices.NextStepsText + "</b> <font color=\"" + Theme.C_AAB4C0
                + "\">&nbsp;&nbsp;See how it went:</font>"
            color: Theme.TextPrimaryBrush
            font.pixelSize: 14
        }
        RowLayout {
            Layout.fillWidth: !bar.tight
            spacing: 8
            Repeater {
                model: [
                    { key: "report", icon: Icons.report, label: "Night report",
                      tip: "Frames through the night: what you kept, what was lost and why, star sampling" },
                    { key: "summary", icon: Icons.summary, label: "Summary",
                      tip: "Every target: what to move out and how much space it frees" },
                    { key: "grid", icon: Icons.grid, label: "Contact sheet",
                      tip: "All the frames side by side, rejected ones outlined in red" }
                ]
                VButton {
                    required property var modelData
                    objectName: "NextStepButton"
                    // The view it opens, for the probe and the tests.
                    readonly property string view: modelData.key
                    kind: "nextstep"
                    iconPath: modelData.icon
                    text: bar.tight ? "" : modelData.label
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: (bar.tight ? modelData.label + ": " : "") + modelData.tip
                    onClicked: bar.notices.OpenNextStepCommand.Run(modelData.key)
                }
            }
        }
        VButton {
            objectName: "NextStepsHideButton"
            Layout.alignment: Qt.AlignVCenter
            kind: "link"
            text: "Don't show again"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "The same views are always in the bar at the left edge"
            onClicked: bar.notices.HideNextStepsForGoodCommand.Run()
        }
        VButton {
            objectName: "NextStepsCloseButton"
            Layout.alignment: Qt.AlignVCenter
            kind: "tool"
            text: "✕"
            font.pixelSize: 13
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: "Close"
            onClicked: bar.notices.CloseNextStepsCommand.Run()
        }
    }
}
