import QtQuick
import QtQuick.Controls
import Veldrin

// The viewer's tool bar in its top left corner: Edit…, and the toggles of the floating display (histogram and
// stretch) and header panels.
Hud {
    id: bar
    required property QtObject viewModel

    objectName: "ViewerToolBar"

    Row {
        spacing: 3
        VButton {
            objectName: "EditButton"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            topPadding: 1
            bottomPadding: 1
            leftPadding: 7
            rightPadding: 7
            font.pixelSize: 11
            text: "Edit\u2026"
            enabled: bar.viewModel.Edit.CanEdit
            ToolTip.visible: hovered
            ToolTip.text: "Stretch, curves, color, sharpen and denoise this picture; take its stars out to stretch the nebulosity alone, or lay other stars over it"
            onClicked: bar.viewModel.Edit.AskToEdit()
        }
        SegToggle {
            objectName: "HistogramToggle"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            iconPath: Icons.metrics
            text: "Histogram"
            checked: bar.viewModel.Preview.DisplayPanelOpen
            onToggled: bar.viewModel.Preview.DisplayPanelOpen = checked
            ToolTip.visible: hovered
            ToolTip.text: "Histogram, with stretch controls"
        }
        SegToggle {
            objectName: "HeaderToggle"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            iconPath: Icons.table
            text: "Header"
            checked: bar.viewModel.Header.HeaderOpen
            onToggled: bar.viewModel.Header.HeaderOpen = checked
            ToolTip.visible: hovered
            ToolTip.text: "The file's header"
        }
    }
}
