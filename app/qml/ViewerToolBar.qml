import QtQuick
import QtQuick.Controls
import Veldrin

// The viewer's tool bar in its top left corner: Edit…, Workflows…, Mosaic…, and the toggles of the floating display (histogram
// and stretch) and header panels.
Hud {
    id: bar
    required property QtObject viewModel
    required property QtObject controller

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
        VButton {
            objectName: "WorkflowButton"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            topPadding: 1
            bottomPadding: 1
            leftPadding: 7
            rightPadding: 7
            font.pixelSize: 11
            text: "Workflows\u2026"
            visible: bar.viewModel.HandOffs.HasWorkflows
            ToolTip.visible: hovered
            ToolTip.text: "Workflows for this target: for example RGB with Ha, or narrowband with the RGB stars, as steps you can see, set and run one by one"
            onClicked: bar.controller.OpenWorkflows()
        }
        VButton {
            objectName: "MosaicButton"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            topPadding: 1
            bottomPadding: 1
            leftPadding: 7
            rightPadding: 7
            font.pixelSize: 11
            text: "Mosaic\u2026"
            visible: bar.viewModel.Edit.ShowMosaicAndOpenWith
            ToolTip.visible: hovered
            ToolTip.text: "Mosaic Stitcher: align, background-equalize, and multi-band blend multiple stacked FITS/XISF panels into a wide-field mosaic"
            onClicked: bar.controller.OpenMosaic()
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
