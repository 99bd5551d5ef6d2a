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
        size: 12
        font.weight: Font.DemiBold
        color: Theme.C_9FC2DC
        Layout.leftMargin: 2
        Layout.topMargin: 6
        Layout.bottomMargin: -4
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
