import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The inspector's STACK section: which stack is on screen (its badge, title and caption), the stack measured, each
// row compared with the good-frames stack, the sentence that sums it up, and bars of every stack of the session.
ColumnLayout {
    id: section
    required property QtObject stats
    required property QtObject shown

    objectName: "InspectorStackSection"
    spacing: 8
    SectionLabel {
        objectName: "InspectorStackCaption"
        text: "STACK"
    }
    Rectangle {
        objectName: "InspectorStackBadge"
        Layout.alignment: Qt.AlignLeft
        implicitWidth: inspectorBadgeText.implicitWidth + 20
        implicitHeight: inspectorBadgeText.implicitHeight + 6
        radius: 9
        color: section.shown.ShownStackSoft
        border.color: section.shown.ShownStackAccent
        border.width: 1
        Text {
            id: inspectorBadgeText
            anchors.centerIn: parent
            text: section.shown.ShownStackBadge
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: section.shown.ShownStackAccent
        }
    }
    VText {
        objectName: "InspectorStackTitle"
        Layout.fillWidth: true
        text: section.shown.ShownStackTitle
        size: 12
        wrapMode: Text.Wrap
    }
    Muted {
        objectName: "InspectorStackDetail"
        Layout.fillWidth: true
        visible: text !== ""
        text: section.shown.ShownStackDetail
        size: 11
        lineHeight: 15
        lineHeightMode: Text.FixedHeight
        wrapMode: Text.Wrap
    }
    // The statistics' own heading: only the difference of two stacks has one.
    Text {
        objectName: "StackStatsHeading"
        visible: section.stats.ShowsDifference
        text: section.stats.StackStatsTitle
        font.pixelSize: 12
        font.bold: true
        color: section.shown.ShownStackAccent
    }
    Muted {
        objectName: "StackStatsBusyText"
        visible: section.stats.StackStatsBusy
        text: "Measuring the stack…"
        size: 11
    }
    Repeater {
        model: section.stats.StackStats
        delegate: RowLayout {
            required property var modelData
            readonly property string text: modelData.Text
            objectName: "StackStatRow"
            Layout.fillWidth: true
            spacing: 6
            Muted {
                Layout.fillWidth: true
                text: modelData.Name
                size: 11
                ToolTip.visible: rowHover.hovered && modelData.Tip !== ""
                ToolTip.text: modelData.Tip
                HoverHandler { id: rowHover }
            }
            VText {
                text: modelData.Value
                size: 11
            }
            Text {
                Layout.preferredWidth: 56
                horizontalAlignment: Text.AlignRight
                text: modelData.Change
                color: modelData.Brush
                font.pixelSize: 11
            }
        }
    }
    Muted {
        objectName: "StackStatsNoteText"
        Layout.fillWidth: true
        visible: text !== ""
        text: section.stats.StackStatsNote
        size: 11
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        objectName: "StackBars"
        Layout.fillWidth: true
        Layout.topMargin: 6
        visible: section.stats.StackBarGroups.length > 0
        spacing: 4
        SectionLabel {
            objectName: "AllStacksCaption"
            text: "ALL STACKS"
        }
        Repeater {
            model: section.stats.StackBarGroups
            delegate: ColumnLayout {
                id: group
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                // The quantity's name, with which way is better where smaller values win.
                Muted {
                    objectName: "StackBarsGroupName"
                    text: group.modelData.Name + (group.modelData.LowerIsBetter ? "  (lower is better)" : "")
                    size: 11
                }
                // Each stack: its name, its value's bar on the empty track (at least 2 long when above 0), and
                // its value, ticked and bright for the best of the group.
                Repeater {
                    model: group.modelData.Bars
                    delegate: RowLayout {
                        id: bar
                        required property var modelData
                        objectName: "StackBarRow"
                        readonly property bool best: modelData.IsBest
                        readonly property string valueText: (best ? "✓ " : "") + modelData.Text
                        Layout.fillWidth: true
                        spacing: 6
                        Muted {
                            Layout.preferredWidth: 50
                            text: bar.modelData.Label
                            size: 10.5
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            objectName: "StackBarTrack"
                            Layout.fillWidth: true
                            Layout.minimumWidth: 10
                            Layout.preferredHeight: 8
                            radius: 3
                            color: Theme.C_1A202A
                            Rectangle {
                                objectName: "StackBarFill"
                                visible: bar.modelData.Share > 0
                                width: Math.max(2, parent.width * bar.modelData.Share)
                                height: parent.height
                                radius: 3
                                color: bar.modelData.Brush
                            }
                        }
                        VText {
                            objectName: "StackBarValue"
                            Layout.preferredWidth: 48
                            text: bar.valueText
                            color: bar.best ? Theme.C_E6EDF3 : Theme.TextMutedBrush
                            size: 10.5
                        }
                    }
                }
            }
        }
    }
}
