import QtQuick
import QtQuick.Controls
import Veldrin

// The viewer's tool bar in its top left corner: the toggles of the floating display (histogram and stretch) and
// header panels.
Hud {
    id: bar
    required property QtObject viewModel

    objectName: "ViewerToolBar"

    Row {
        spacing: 3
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
