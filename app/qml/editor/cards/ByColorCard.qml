import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The colours of the layer being edited band by band: six bands on three pages (saturation, brightness, hue).
// Shown for colour pictures only; the page and every value are the model's.
EditorCard {
    id: bycolor
    objectName: "ByColorCard"
    required property QtObject viewModel
    key: "bycolor"
    title: "BY COLOR"
    open: viewModel.Inspector.ByColorOpen
    visible: viewModel.IsColour

    // Each band: its name in the properties, its label, its dot, and its tips on the saturation and hue pages.
    readonly property var bands: [
        ["Red", Theme.C_E5484A, "Red saturation (Ha emission, red stars): 1 leaves it as it is, 0 removes red chroma, above 1 boosts it",
         "Red hue: right turns red towards yellow (orange), left towards magenta"],
        ["Yellow", Theme.WarnBrush, "Yellow / gold saturation (SHO golden rims, warm galaxy cores, yellow/orange stars)",
         "Yellow hue: right turns yellow towards green, left towards orange and red"],
        ["Green", Theme.GoodBrush, "Green saturation (SHO Ha green or residual green cast)",
         "Green hue: left turns green towards gold and yellow (SHO Ha), right towards cyan"],
        ["Cyan", Theme.C_5AAAD2, "Cyan / teal saturation (OIII emission in HOO and SHO pictures)",
         "Cyan hue: right turns cyan towards blue (OIII), left towards green"],
        ["Blue", Theme.InfoBrush, "Blue saturation (reflection nebulae, spiral arms, OIII blue, hot blue stars)",
         "Blue hue: right turns blue towards violet, left towards cyan"],
        ["Magenta", Theme.C_A48BE6, "Magenta / violet saturation (H-alpha + H-beta pink emission or magenta star halos)",
         "Magenta hue: right turns magenta towards red, left towards violet and blue"]
    ]
    // Each page: its button, its text, its tip, its property prefix, range and value format.
    readonly property var pages: [
        ["HueSaturationToggle", "Saturation", "How colourful each colour is", "Sat", 0, 2.5, "0.00"],
        ["HueBrightnessToggle", "Brightness", "How bright each colour is: brighten faint Ha or OIII, darken a colour, keeping its hue; grey and the sky's noise are left alone", "Lum", 0.5, 1.5, "0.00"],
        ["HueHueToggle", "Hue", "Turns each colour towards its neighbours, keeping its brightness: green Ha towards gold in SHO, cyan OIII towards blue; grey and the sky's noise are left alone", "Hue", -60, 60, "+0;-0;0"]
    ]

    links: VButton {
        objectName: "ByColorResetLink"
        kind: "link"
        text: "Reset"
        ToolTip.visible: hovered
        ToolTip.text: "Put the six sliders shown back where they started"
        onClicked: bycolor.viewModel.ResetColorSaturation()
    }

    Segment {
        Layout.fillWidth: true
        Layout.bottomMargin: 2
        Row {
            Repeater {
                model: bycolor.pages
                delegate: SegToggle {
                    required property var modelData
                    required property int index
                    objectName: modelData[0]
                    kind: "seg"
                    text: modelData[1]
                    width: (bycolor.width - 28) / 3
                    checked: bycolor.viewModel.Look.ByColorPage === index
                    ToolTip.visible: hovered
                    ToolTip.text: modelData[2]
                    onClicked: {
                        bycolor.viewModel.Look.ByColorPage = index
                        checked = Qt.binding(() => bycolor.viewModel.Look.ByColorPage === index)
                    }
                }
            }
        }
    }
    Repeater {
        model: bycolor.pages
        delegate: ColumnLayout {
            id: page
            required property var modelData
            required property int index
            visible: [bycolor.viewModel.Look.HueShowsSaturation, bycolor.viewModel.Look.HueShowsBrightness,
                      bycolor.viewModel.Look.HueShowsHue][index]
            spacing: 4
            Layout.fillWidth: true
            Repeater {
                model: bycolor.bands
                delegate: SettingRow {
                    required property var modelData
                    controller: bycolor.controller
                    viewModel: bycolor.viewModel.Look
                    name: page.modelData[3] + modelData[0]
                    label: modelData[0]
                    swatch: modelData[1]
                    from: page.modelData[4]
                    to: page.modelData[5]
                    format: page.modelData[6]
                    suffix: page.index === 2 ? "°" : ""
                    tip: page.index === 0 ? modelData[2] : page.index === 2 ? modelData[3]
                        : "Brightness of this colour: 1 leaves it as it is, below 1 darker, above 1 brighter"
                }
            }
        }
    }
}
