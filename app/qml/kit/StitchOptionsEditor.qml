import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// A mosaic stitch's settings over its stitch options model (the mosaic window's, a workflow's stitch steps'): the
// projection and output scale (unless `showProjection` is off, where the window shows them apart), the edge crop and
// feather sliders, removing each panel's gradient with the shared gradient block shown while it is on, the two
// blending switches and, with `showFrameCounts`, matching the panels' frame counts. The sliders come first with
// `slidersFirst`, else after the switches. `formatter` writes the slider values (FormatLike). The texts default to
// the workflow's; a window with its own wording sets them.
GridLayout {
    id: editor
    required property QtObject options
    required property QtObject formatter
    property bool showProjection: true
    property bool showFrameCounts: true
    property bool slidersFirst: true
    property string flattenTip: "Removes light-pollution domes, moon gradients, or optical vignetting on each panel in its native sensor frame before warping"
    property string equalizeTip: "Measures sky background differences strictly where panels overlap, removing inter-night step edges without touching nebulosity"
    property string multiBandText: "Star-free multi-band background blending"
    property string multiBandTip: "Blends the star-free background envelope over a wider zone while keeping stars razor-sharp across seams"
    // The rows below the projection: the sliders, then the switches, or the other way round.
    readonly property int sliderRow: showProjection ? 2 : 0
    readonly property int switchRow: slidersFirst ? sliderRow + 2 : sliderRow
    columns: 1
    rowSpacing: 4
    Layout.fillWidth: true

    VComboBox {
        objectName: "ProjectionIndexBox"
        visible: editor.showProjection
        Layout.row: 0
        model: editor.options.ProjectionChoices
        currentIndex: editor.options.ProjectionIndex
        onActivated: index => editor.options.ProjectionIndex = index
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        ToolTip.visible: hovered
        ToolTip.text: "Celestial projection shared across all stitched filter mosaics"
    }
    RowLayout {
        visible: editor.showProjection
        Layout.row: 1
        spacing: 6
        Layout.fillWidth: true
        VText {
            text: "Output scale"
            size: 12
            Layout.preferredWidth: 96
        }
        VComboBox {
            objectName: "ScaleIndexBox"
            model: editor.options.ScaleChoices
            currentIndex: editor.options.ScaleIndex
            onActivated: index => editor.options.ScaleIndex = index
            Layout.fillWidth: true
            Layout.minimumHeight: 26
        }
    }
    SliderRow {
        Layout.row: editor.slidersFirst ? editor.sliderRow : editor.switchRow + 4
        Layout.topMargin: editor.slidersFirst ? 0 : 4
        values: editor.options; formatter: editor.formatter; name: "EdgeCropPercent"; label: "Edge crop"
        to: 15; step: 0.5; format: "0.0"; suffix: "%"
        tip: "Crops away outer border pixels on each panel before gradient fitting and feathering (plus automatic multi-night step detection) so imperfect flats or multi-night drift steps along edges are excluded"
    }
    SliderRow {
        Layout.row: editor.slidersFirst ? editor.sliderRow + 1 : editor.switchRow + 5
        Layout.topMargin: editor.slidersFirst ? 0 : 2
        values: editor.options; formatter: editor.formatter; name: "FeatherPercent"; label: "Feather zone"
        from: 5; to: 40; format: "0"; suffix: "%"
        tip: "Width of the smooth cosine feather ramp from each panel's clean interior edge"
    }
    VCheckBox {
        objectName: "FlattenPanelsFirstBox"
        Layout.row: editor.switchRow
        Layout.fillWidth: true
        text: "Remove sky gradient on each panel before stitching"
        checked: editor.options.FlattenPanelsFirst
        onToggled: editor.options.FlattenPanelsFirst = checked
        ToolTip.visible: hovered
        ToolTip.text: editor.flattenTip
    }
    GradientEditor {
        objectName: "PanelGradientBlock"
        Layout.row: editor.switchRow + 1
        visible: editor.options.PanelGradientSettingsVisible
        Layout.leftMargin: 18
        Layout.bottomMargin: 2
        model: editor.options.PanelGradient
        formatter: editor.formatter
        labelWidth: 84
        valueWidth: 38
        textSize: 11.5
        showSmoothness: false
        methodTip: "Veldrin surface fit (built-in) or GraXpert AI / polynomial fit per panel before stitching"
        degreeTip: "1 = linear tilt, 2 = curved light-pollution dome / vignetting bowl, 3-4 = complex per-panel gradient"
        smoothingTip: "GraXpert AI smoothing across each panel"
        localText: "Follow local panel changes"
        localTip: "Also removes localized per-panel sky domes or corner glow that a low-degree polynomial misses"
        divideText: "Divide (vignetting / flat-field error)"
        divideTip: "Divides each panel by its fitted background surface (for radial optical vignetting or imperfect flats) instead of subtracting"
    }
    VCheckBox {
        objectName: "EqualizeBackgroundBox"
        Layout.row: editor.switchRow + 2
        Layout.fillWidth: true
        text: "Photometric linear fit & overlap equalization"
        checked: editor.options.EqualizeBackground
        onToggled: editor.options.EqualizeBackground = checked
        ToolTip.visible: hovered
        ToolTip.text: editor.equalizeTip
    }
    VCheckBox {
        objectName: "MultiBandBlendBox"
        Layout.row: editor.switchRow + 3
        Layout.fillWidth: true
        text: editor.multiBandText
        checked: editor.options.MultiBandBlend
        onToggled: editor.options.MultiBandBlend = checked
        ToolTip.visible: hovered
        ToolTip.text: editor.multiBandTip
    }
    VCheckBox {
        objectName: "EqualizePanelFrameCountsBox"
        visible: editor.showFrameCounts
        Layout.row: editor.slidersFirst ? editor.switchRow + 4 : editor.switchRow + 6
        Layout.fillWidth: true
        text: "Match best frame count across panels (equalize SNR)"
        checked: editor.options.EqualizePanelFrameCounts
        onToggled: editor.options.EqualizePanelFrameCounts = checked
        ToolTip.visible: hovered
        ToolTip.text: "Stacks the same number of sharpest good frames (the minimum across panels for that filter) so all panels have matching noise grain and star tightness"
    }
}
