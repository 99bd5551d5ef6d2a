import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Takes the sky's gradient out of the linear picture with the built-in fit or GraXpert. With GraXpert chosen but
// not found only the method, the advice and the note saying how to make it known remain.
ToolCard {
    id: card
    required property QtObject viewModel
    readonly property QtObject gradient: viewModel.Gradient

    objectName: "GradientCard"
    key: "gradient"
    title: "BACKGROUND · GRADIENT"
    open: viewModel.Inspector.GradientOpen
    badge: gradient.GradientBadge

    VComboBox {
        objectName: "GradientMethodIndexBox"
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        model: card.gradient.GradientMethods
        currentIndex: card.gradient.GradientMethodIndex
        onActivated: index => card.gradient.GradientMethodIndex = index
        ToolTip.visible: hovered
        ToolTip.text: "Veldrin's fit needs nothing installed and suits a smooth gradient; GraXpert's AI model tells nebulosity from gradient better"
    }
    ColumnLayout {
        visible: card.gradient.GradientAvailable
        Layout.fillWidth: true
        spacing: 4
        SettingRow {
            visible: card.gradient.GradientIsAi
            controller: card.controller
            viewModel: card.gradient
            name: "GradientSmoothing"
            label: "Smoothing"
            tip: "Higher keeps the gradient smoother, so less of the nebulosity is taken for it"
        }
        SettingRow {
            visible: card.gradient.GradientShowDegree
            controller: card.controller
            viewModel: card.gradient
            name: "GradientDegree"
            label: "Complexity"
            tip: "1 is a tilted plane and leaves nebulosity alone; raise it when a curved gradient is left"
            from: 1
            to: card.gradient.GradientDegreeMax
            stepSize: 1
            format: "0"
        }
        VCheckBox {
            objectName: "GradientLocalCheck"
            visible: card.gradient.GradientIsBuiltIn
            text: "Follow local changes"
            checked: card.gradient.GradientLocal
            onToggled: card.gradient.GradientLocal = checked
            ToolTip.visible: hovered
            ToolTip.text: "Also takes out what a smooth surface misses, such as a patch lit by a nearby lamp. It can take faint wide nebulosity with it"
        }
        SettingRow {
            visible: card.gradient.GradientIsGraXpertFit
            controller: card.controller
            viewModel: card.gradient
            name: "GradientSmoothness"
            label: "Smoothness"
            tip: "Higher follows less of the small changes in the sky"
            to: 5
            format: "0.0"
        }
        VCheckBox {
            objectName: "GradientDivideCheck"
            text: "Divide instead of subtract"
            checked: card.gradient.GradientDivide
            onToggled: card.gradient.GradientDivide = checked
            ToolTip.visible: hovered
            ToolTip.text: "For vignetting and flat-field errors. Light pollution is subtracted"
        }
        VButton {
            objectName: "RemoveGradientButton"
            kind: "accent"
            text: "Remove gradient"
            Layout.topMargin: 2
            ToolTip.visible: hovered
            ToolTip.text: "Runs on the linear data of the picture, so do it before stretching."
            onClicked: card.controller.OnRemoveGradient()
        }
    }
    VText {
        objectName: "GradientAdvisoryText"
        visible: text !== ""
        color: Theme.WarnBrush
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: card.gradient.GradientAdvisory
    }
    VText {
        objectName: "GradientNoteText"
        visible: text !== ""
        kind: "muted"
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: card.gradient.GradientNote
    }
}
