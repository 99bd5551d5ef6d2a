import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The gradient step's settings: the built-in fit shows Complexity (1-4) and "Follow local changes", GraXpert's AI
// model Smoothing, GraXpert's fit Complexity (1-6) and Smoothness; the last two boxes show for every method.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    visible: viewModel.IsGradient
    spacing: 4
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    VComboBox {
        objectName: "GradientMethodBox"
        model: editor.viewModel.GradientMethods
        currentIndex: editor.viewModel.GradientMethodIndex
        onActivated: index => editor.viewModel.GradientMethodIndex = index
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        ToolTip.visible: hovered
        ToolTip.text: "Veldrin's fit needs nothing installed and suits a smooth gradient; GraXpert's AI model tells nebulosity from gradient better"
    }
    SliderRow {
        visible: editor.viewModel.GradientIsAi
        values: editor.viewModel; formatter: editor.viewModel; name: "GradientSmoothing"; label: "Smoothing"
        tip: "Higher keeps the gradient smoother, so less of the nebulosity is taken for it"
    }
    SliderRow {
        visible: editor.viewModel.GradientShowDegree
        values: editor.viewModel; formatter: editor.viewModel; name: "GradientDegree"; label: "Complexity"
        tip: "1 is a tilted plane and leaves nebulosity alone; raise it when a curved gradient is left"
        from: 1; to: editor.viewModel.GradientDegreeMax; step: 1; format: "0"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "GradientLocalCheck"
        visible: editor.viewModel.GradientIsBuiltIn
        text: "Follow local changes"
        checked: editor.viewModel.GradientLocal
        onToggled: editor.viewModel.GradientLocal = checked
        ToolTip.visible: hovered
        ToolTip.text: "Also takes out what a smooth surface misses, such as a patch lit by a nearby lamp. It can take faint wide nebulosity with it"
    }
    SliderRow {
        visible: editor.viewModel.GradientIsGraXpertFit
        values: editor.viewModel; formatter: editor.viewModel; name: "GradientSmoothness"; label: "Smoothness"
        tip: "Higher follows less of the small changes in the sky"
        to: 5; format: "0.0"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "GradientDivideCheck"
        text: "Divide instead of subtract"
        checked: editor.viewModel.GradientDivide
        onToggled: editor.viewModel.GradientDivide = checked
        ToolTip.visible: hovered
        ToolTip.text: "For vignetting and flat-field errors. Light pollution is subtracted"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "GradientAutoSkipCheck"
        text: "Auto-skip when filled with nebulosity / dust"
        checked: editor.viewModel.GradientAutoSkip
        onToggled: editor.viewModel.GradientAutoSkip = checked
        ToolTip.visible: hovered
        ToolTip.text: "Automatically skips gradient extraction when Milky Way star clouds, wide nebulosity and dark dust lanes fill the frame so there is no plain background sky to fit"
    }
}
