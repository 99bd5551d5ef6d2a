import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The Tools tab: the cards that prepare the linear picture, then the outside programs' tools.
ColumnLayout {
    id: tab
    required property QtObject controller
    required property QtObject viewModel

    objectName: "ToolsTab"
    spacing: 12

    VText {
        objectName: "PrepareHeading"
        text: "PREPARE"
        ToolTip.visible: prepareHover.hovered
        ToolTip.text: "Built into Veldrin: take out the sky's gradient and balance its color, on the linear data before stretching (Crop and Rotate are above the picture)"
        HoverHandler { id: prepareHover }
        size: 12
        font.weight: Font.DemiBold
        color: Theme.C_9FC2DC
        Layout.leftMargin: 2
        Layout.topMargin: 6
        Layout.bottomMargin: -4
    }
    GradientCard {
        controller: tab.controller
        viewModel: tab.viewModel
        Layout.fillWidth: true
    }
    ColorCalibrationCard {
        visible: tab.viewModel.IsColour
        controller: tab.controller
        viewModel: tab.viewModel
        Layout.fillWidth: true
    }
    VText {
        objectName: "AiToolsHeading"
        text: "AI TOOLS"
        size: 12
        font.weight: Font.DemiBold
        color: Theme.C_9FC2DC
        Layout.leftMargin: 2
        Layout.topMargin: 6
        Layout.bottomMargin: -4
        ToolTip.visible: aiToolsHover.hovered
        ToolTip.text: "RC-Astro (StarXTerminator, BlurXTerminator, NoiseXTerminator), StarNet2 and DeepSNR, when they are installed"
        HoverHandler { id: aiToolsHover }
    }
    StarSeparationCard {
        controller: tab.controller
        viewModel: tab.viewModel
        Layout.fillWidth: true
    }
    SharpenCard {
        controller: tab.controller
        viewModel: tab.viewModel
        Layout.fillWidth: true
    }
    DenoiseCard {
        controller: tab.controller
        viewModel: tab.viewModel
        Layout.fillWidth: true
    }
}
