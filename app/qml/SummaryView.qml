import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The Summary view: what can be moved out of every target and filter and the space it frees, the move-out choice,
// the sortable column headers and one line per target and filter whose counts narrow the frame list.
Item {
    id: view
    required property QtObject viewModel
    readonly property QtObject summary: viewModel.Summary
    readonly property var widths: [260, 230, 190, 100]

    objectName: "SummaryView"

    VText {
        objectName: "SummaryEmptyText"
        anchors.centerIn: parent
        visible: !view.summary.HasStorage
        text: "Scan a folder with Metrics on to see what can be removed."
        color: Theme.C_6B7683
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        visible: view.summary.HasStorage
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        clip: true

        ColumnLayout {
            id: content
            x: 24
            y: 18
            width: scroller.availableWidth - 48
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                VText {
                    objectName: "SummaryHeadline"
                    Layout.fillWidth: true
                    text: view.summary.StorageHeadline
                    size: 22
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                VText {
                    objectName: "SummaryDetail"
                    Layout.fillWidth: true
                    text: view.summary.StorageDetail
                    color: Theme.C_8B949E
                    wrapMode: Text.Wrap
                }
            }

            RowLayout {
                spacing: 16
                SectionLabel {
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: -6
                    text: "MOVE OUT"
                    ToolTip.visible: moveOutHover.hovered
                    ToolTip.text: "Which of the rejected frames the buttons on this page move: the choice sets the counts "
                        + "above, the button beside it and each target's Move"
                    HoverHandler { id: moveOutHover }
                }
                Row {
                    spacing: 4
                    SegToggle {
                        objectName: "SummaryUnusableToggle"
                        kind: "seg"
                        implicitHeight: 32
                        focusPolicy: Qt.NoFocus
                        checkable: false
                        checked: view.summary.MovesUnusableOnly
                        text: "Only unusable frames"
                        onClicked: view.summary.SetSummaryMoveCommand.Run("unusable")
                        ToolTip.visible: hovered
                        ToolTip.text: "No or few stars, trailed or double stars, heavy cloud, or rejected by you. "
                            + "These only hurt a stack."
                    }
                    SegToggle {
                        objectName: "SummaryAllRejectedToggle"
                        kind: "seg"
                        implicitHeight: 32
                        focusPolicy: Qt.NoFocus
                        checkable: false
                        checked: view.summary.MovesWeakerAndUnusable
                        text: "All rejected frames"
                        onClicked: view.summary.SetSummaryMoveCommand.Run("all")
                        ToolTip.visible: hovered
                        ToolTip.text: "Every rejected frame. Weaker ones (soft stars, bright sky, low altitude, light haze) "
                            + "still help a weighted stack, so keep them when a target is short of good data."
                    }
                }
                VButton {
                    objectName: "SummaryMoveButton"
                    kind: "accent"
                    focusPolicy: Qt.NoFocus
                    text: view.summary.MoveButtonText
                    enabled: view.summary.HasFramesToMove
                    onClicked: view.summary.MoveOutCommand.Run()
                    ToolTip.visible: hovered
                    ToolTip.text: "Move them into a 'rejected' folder or another folder of your choice. Nothing is "
                        + "deleted: check them there, then delete them yourself."
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                spacing: 0
                Repeater {
                    model: [
                        { key: "target", text: view.summary.SummaryTargetHeader },
                        { key: "frames", text: view.summary.SummaryFramesHeader },
                        { key: "time", text: view.summary.SummaryTimeHeader },
                        { key: "frees", text: view.summary.SummaryFreesHeader },
                        { key: "action", text: view.summary.SummaryActionHeader }
                    ]
                    VButton {
                        required property var modelData
                        required property int index
                        objectName: "SummaryHeader"
                        kind: "colhead"
                        focusPolicy: Qt.NoFocus
                        Layout.preferredWidth: index < 4 ? view.widths[index] : -1
                        Layout.fillWidth: index === 4
                        contentItem: SectionLabel { text: modelData.text }
                        text: modelData.text
                        onClicked: view.summary.SortSummaryCommand.Run(modelData.key)
                    }
                }
            }

            // A positioner, not a layout: the rows go when the view is left, while it is hidden, and a hidden layout
            // keeps the places of rows already destroyed until it is laid out again, which then reads them.
            Column {
                id: groupRows
                Layout.fillWidth: true
                Layout.topMargin: -10
                spacing: 0
                Repeater {
                    model: view.summary.SummaryGroups
                    SummaryGroupRow {
                        required property var modelData
                        required property int index
                        width: content.width
                        group: modelData
                        groupIndex: index
                        summary: view.summary
                        widths: view.widths
                    }
                }
            }
        }
    }
}
