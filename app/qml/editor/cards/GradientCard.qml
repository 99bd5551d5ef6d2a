import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Takes the sky's gradient out of the linear picture with the built-in fit or GraXpert: the shared gradient block
// over the editor's gradient settings, then the button. With GraXpert chosen but not found only the method, the
// advice and the note saying how to make it known remain.
ToolCard {
    id: card
    required property QtObject viewModel
    readonly property QtObject gradient: viewModel.Gradient

    objectName: "GradientCard"
    key: "gradient"
    title: "BACKGROUND · GRADIENT"
    open: viewModel.Inspector.GradientOpen
    badge: gradient.GradientBadge

    GradientEditor {
        model: card.gradient
        showSettings: card.gradient.GradientAvailable
        formatter: card.controller
    }
    VButton {
        objectName: "RemoveGradientButton"
        visible: card.gradient.GradientAvailable
        kind: "accent"
        text: "Remove gradient"
        Layout.topMargin: 2
        ToolTip.visible: hovered
        ToolTip.text: "Runs on the linear data of the picture, so do it before stretching."
        onClicked: card.controller.OnRemoveGradient()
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
