import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Veldrin

// When a target can be shot again: one row per kind of filter with its next good night, the season, the chart of
// the coming year and what the plan assumes, above a footer with Close. One window per plan, at the interface
// scale it was opened with, 620 wide and as tall as its content; Esc and Close close it.
Window {
    id: planWindow
    required property QtObject plan
    // The report panel, whose colours the chart draws in.
    required property QtObject report
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1

    title: plan.Title
    color: Theme.C_0A0D13
    width: 620 * scaling
    height: content.implicitHeight * scaling
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    Shortcut {
        sequence: "Esc"
        onActivated: planWindow.close()
    }

    Item {
        id: scaler
        objectName: "Scaler"
        width: 620
        height: content.implicitHeight
        scale: planWindow.scaling
        transformOrigin: Item.TopLeft

        Column {
            id: content
            width: parent.width

            Column {
                x: 22
                width: parent.width - 44
                topPadding: 18
                bottomPadding: 16
                spacing: 10

                VText {
                    objectName: "PlanTitle"
                    width: parent.width
                    text: planWindow.plan.Title
                    size: 16
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: planWindow.plan.Lines
                    delegate: Item {
                        id: line
                        required property var modelData
                        width: parent.width
                        height: Math.max(label.implicitHeight, nights.implicitHeight) + 6
                        Muted {
                            id: label
                            objectName: "PlanLineLabel"
                            y: 3
                            width: 200
                            size: 13
                            text: line.modelData.Label
                            wrapMode: Text.Wrap
                        }
                        Column {
                            id: nights
                            x: 216
                            y: 3
                            width: parent.width - x
                            spacing: 1
                            VText {
                                objectName: "PlanLineNext"
                                width: parent.width
                                text: line.modelData.Next
                                font.weight: Font.DemiBold
                                wrapMode: Text.Wrap
                            }
                            Muted {
                                objectName: "PlanLineDetail"
                                width: parent.width
                                size: 11.5
                                text: line.modelData.Detail
                                visible: line.modelData.HasDetail
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
                VText {
                    objectName: "PlanSeasonText"
                    width: parent.width
                    text: planWindow.plan.Season
                    size: 12.5
                    wrapMode: Text.Wrap
                }
                SeasonChart {
                    objectName: "SeasonChart"
                    width: parent.width
                    height: 96
                    plan: planWindow.plan
                    report: planWindow.report
                    HoverHandler { id: chartHover }
                    ToolTip.visible: chartHover.hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Each night of the coming year: faint is the time it stands high enough in full "
                        + "darkness, bright is what the Moon leaves. The dashed line is a good night."
                }
                Muted {
                    objectName: "PlanBasisText"
                    width: parent.width
                    size: 11.5
                    text: planWindow.plan.Basis
                    wrapMode: Text.Wrap
                }
            }
            // The footer.
            Rectangle {
                width: parent.width
                height: close.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle { width: parent.width; height: 1; color: Theme.C_1B212B }
                VButton {
                    id: close
                    objectName: "PlanCloseButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 22
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(90, implicitWidth)
                    text: "Close"
                    onClicked: planWindow.close()
                }
            }
        }
    }
}
