import QtQuick
import QtQuick.Controls
import Veldrin

// The frame list: one row per shown frame with its verdict mark, name and reasons. A click selects the row; the
// arrow keys step through it (the view code's key filter).
ListView {
    id: list
    objectName: "FramesGrid"
    required property QtObject viewModel
    required property QtObject controller
    clip: true
    model: viewModel.Rows
    boundsBehavior: Flickable.StopAtBounds
    reuseItems: true
    currentIndex: controller.SelectedIndex
    onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
    ScrollBar.vertical: ScrollBar { }

    delegate: Rectangle {
        id: row
        objectName: "FramesGridRow"
        required property QtObject item
        readonly property string path: item.FullPath
        width: ListView.view.width
        height: 28
        color: item.IsSelected ? Theme.C_2A2140 : rowMouse.hovered ? Theme.C_151A23 : "transparent"

        HoverHandler { id: rowMouse }
        TapHandler { onTapped: list.viewModel.SelectedRow = row.item }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.C_1A212C
        }
        Rectangle {
            id: filterBar
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 16
            radius: 2
            color: row.item.HasFilterColour ? list.controller.Colour(row.item.FilterBrush) : "transparent"
        }
        Text {
            id: mark
            objectName: "VerdictMark"
            x: filterBar.x + filterBar.width + 6
            width: 14
            anchors.verticalCenter: parent.verticalCenter
            visible: row.item.HasListMark
            text: row.item.VerdictMark
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            font.weight: Font.Bold
            color: list.controller.Colour(row.item.VerdictForeground)
            ToolTip.visible: markHover.hovered
            ToolTip.text: row.item.VerdictTip
            HoverHandler { id: markHover }
        }
        Text {
            id: name
            x: mark.x + mark.width + 6
            width: Math.min(implicitWidth, parent.width * 0.55 - x)
            anchors.verticalCenter: parent.verticalCenter
            text: row.item.ListName + (row.item.IsManual ? " ✎" : "")
            color: Theme.TextPrimaryBrush
            font.pixelSize: 12
            elide: Text.ElideRight
        }
        Text {
            anchors.left: name.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: row.item.Reasons
            color: Theme.TextMutedBrush
            font.pixelSize: 11
            elide: Text.ElideRight
            ToolTip.visible: reasonsHover.hovered && truncated
            ToolTip.text: row.item.Reasons
            HoverHandler { id: reasonsHover }
        }
    }
}
