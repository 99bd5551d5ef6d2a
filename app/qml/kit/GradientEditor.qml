import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A gradient removal's settings over any model of the gradient values (the editor's gradient card model, a
// workflow's gradient step): the method; Complexity for the fits (1-4, GraXpert's fit 1-6); Smoothing for
// GraXpert's AI model; "Follow local changes" for the built-in fit; Smoothness for GraXpert's fit (when shown);
// divide instead of subtract. `formatter` writes the slider values (FormatLike). The texts default to the
// workflow's; a window with its own wording sets them. Without `showSettings` only the method is shown (the editor's
// card while the chosen method cannot run here).
ColumnLayout {
    id: editor
    required property QtObject model
    required property QtObject formatter
    property string methodTip: "Veldrin's fit needs nothing installed and suits a smooth gradient; GraXpert's AI model tells nebulosity from gradient better"
    property string degreeTip: "1 is a tilted plane and leaves nebulosity alone; raise it when a curved gradient is left"
    property string smoothingTip: "Higher keeps the gradient smoother, so less of the nebulosity is taken for it"
    property string localText: "Follow local changes"
    property string localTip: "Also takes out what a smooth surface misses, such as a patch lit by a nearby lamp. It can take faint wide nebulosity with it"
    property string divideText: "Divide instead of subtract"
    property string divideTip: "For vignetting and flat-field errors. Light pollution is subtracted"
    property bool showSmoothness: true
    property bool showSettings: true
    property real labelWidth: 96
    property real valueWidth: 42
    property real textSize: 13
    spacing: 4
    Layout.fillWidth: true

    VComboBox {
        objectName: "GradientMethodBox"
        model: editor.model.GradientMethods
        currentIndex: editor.model.GradientMethodIndex
        onActivated: index => editor.model.GradientMethodIndex = index
        Layout.fillWidth: true
        Layout.minimumHeight: 26
        ToolTip.visible: hovered
        ToolTip.text: editor.methodTip
    }
    SliderRow {
        visible: editor.showSettings && editor.model.GradientShowDegree
        values: editor.model; formatter: editor.formatter; name: "GradientDegree"; label: "Complexity"
        tip: editor.degreeTip
        from: 1; to: editor.model.GradientDegreeMax; step: 1; format: "0"
        labelWidth: editor.labelWidth; valueWidth: editor.valueWidth
    }
    SliderRow {
        visible: editor.showSettings && editor.model.GradientIsAi
        values: editor.model; formatter: editor.formatter; name: "GradientSmoothing"; label: "Smoothing"
        tip: editor.smoothingTip
        labelWidth: editor.labelWidth; valueWidth: editor.valueWidth
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "GradientLocalCheck"
        visible: editor.showSettings && editor.model.GradientIsBuiltIn
        text: editor.localText
        font.pointSize: 0.75 * editor.textSize
        checked: editor.model.GradientLocal
        onToggled: editor.model.GradientLocal = checked
        ToolTip.visible: hovered
        ToolTip.text: editor.localTip
    }
    SliderRow {
        visible: editor.showSettings && editor.showSmoothness && editor.model.GradientIsGraXpertFit
        values: editor.model; formatter: editor.formatter; name: "GradientSmoothness"; label: "Smoothness"
        tip: "Higher follows less of the small changes in the sky"
        to: 5; format: "0.0"
        labelWidth: editor.labelWidth; valueWidth: editor.valueWidth
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "GradientDivideCheck"
        visible: editor.showSettings
        text: editor.divideText
        font.pointSize: 0.75 * editor.textSize
        checked: editor.model.GradientDivide
        onToggled: editor.model.GradientDivide = checked
        ToolTip.visible: hovered
        ToolTip.text: editor.divideTip
    }
}
