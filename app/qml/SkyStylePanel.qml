import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The floating style panel of the sky annotations ("Fonts and colors…" in the annotations menu): the labels' font,
// text size and box strength, and the way back to the defaults. Every change is kept in the settings.
FloatingPanel {
    id: style
    required property QtObject viewModel
    readonly property QtObject sky: viewModel.Sky

    objectName: "SkyStylePanel"
    width: 280
    visible: sky.SkyStyleOpen && viewModel.Frames.IsSingleView && !viewModel.Start.ShowEmptyPlaceholder
    title: "ANNOTATION STYLE"
    closeCommand: sky.ToggleSkyStyleCommand

    Muted { text: "Font" }
    VComboBox {
        objectName: "SkyFontBox"
        Layout.fillWidth: true
        model: style.sky.SkyFontChoices
        currentIndex: Math.max(0, style.sky.SkyFontChoices.indexOf(style.sky.SkyFont))
        onActivated: index => style.sky.SkyFont = style.sky.SkyFontChoices[index]
    }
    Muted { text: "Text size" }
    VSlider {
        objectName: "SkyTextScaleSlider"
        Layout.fillWidth: true
        from: 0.6
        to: 2.5
        value: style.sky.SkyTextScale
        onMoved: style.sky.SkyTextScale = value
    }
    Muted { text: "Label background" }
    VSlider {
        objectName: "SkyLabelBackgroundSlider"
        Layout.fillWidth: true
        from: 0
        to: 1
        value: style.sky.SkyLabelBackground
        onMoved: style.sky.SkyLabelBackground = value
    }
    VButton {
        objectName: "SkyStyleResetButton"
        kind: "tool"
        text: "Back to the defaults"
        onClicked: style.sky.ResetSkyStyle()
    }
}
