import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Calibrates the star colours by the Gaia DR3 catalogue or the stellar locus, with the sensor, filters and white
// reference; or neutralises the sky from a clicked patch. Shown for colour pictures only.
ToolCard {
    id: card
    required property QtObject viewModel
    readonly property QtObject colour: viewModel.Colour

    objectName: "ColorCalCard"
    key: "colorcal"
    title: "COLOR CALIBRATION"
    open: viewModel.Inspector.ColorCalOpen
    badge: colour.ColorCalibrationBadge

    // A label and a box over one of the calibration's lists.
    component CalibrationChoice: RowLayout {
        id: row
        required property string name
        required property string label
        required property string tip
        required property var choices
        spacing: 6
        Layout.fillWidth: true
        VText {
            text: row.label
            size: 12
            Layout.preferredWidth: 76
            Layout.alignment: Qt.AlignVCenter
            ToolTip.visible: labelHover.hovered
            ToolTip.text: row.tip
            HoverHandler { id: labelHover }
        }
        VComboBox {
            objectName: row.name + "Box"
            Layout.fillWidth: true
            Layout.minimumHeight: 28
            model: row.choices
            currentIndex: card.colour[row.name]
            onActivated: index => card.colour[row.name] = index
        }
    }

    VComboBox {
        objectName: "ColorCalibrationModeIndexBox"
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        model: card.colour.ColorCalibrationModes
        currentIndex: card.colour.ColorCalibrationModeIndex
        onActivated: index => card.colour.ColorCalibrationModeIndex = index
        ToolTip.visible: hovered
        ToolTip.text: "SPCC integrates Gaia DR3 stellar spectra over your camera's QE curve and filter passbands; PCC uses ideal flat-QE photometric passbands; Stellar Locus locks star colors onto the Planckian locus without a catalog"
    }
    CalibrationChoice {
        visible: card.colour.ColorCalibrationIsSpcc
        name: "SpccSensorIndex"
        label: "Sensor QE"
        tip: "Quantum efficiency curve of the camera sensor"
        choices: card.colour.SpccSensors
    }
    CalibrationChoice {
        visible: card.colour.ColorCalibrationIsSpcc
        name: "SpccFilterIndex"
        label: "Filters"
        tip: "RGB filter transmission passbands (or Bayer CFA + UV/IR cut for colour cameras)"
        choices: card.colour.SpccFilterProfiles
    }
    CalibrationChoice {
        name: "SpccWhiteReferenceIndex"
        label: "White ref"
        tip: "Reference spectrum that defines neutral white (R = G = B)"
        choices: card.colour.SpccWhiteReferences
    }
    VCheckBox {
        objectName: "SpccNeutralizeBackgroundCheck"
        text: "Neutralize sky background"
        checked: card.colour.SpccNeutralizeBackground
        onToggled: card.colour.SpccNeutralizeBackground = checked
        ToolTip.visible: hovered
        ToolTip.text: "Aligns the dark-sky floor of red and blue to green when calibrating star colors"
    }
    Flow {
        Layout.fillWidth: true
        spacing: 6
        VButton {
            objectName: "CalibrateStarColorsButton"
            kind: "accent"
            text: "Calibrate star colors"
            enabled: card.viewModel.Idle
            ToolTip.visible: hovered
            ToolTip.text: "Calibrates red and blue linear flux gains from the unsaturated stars (using Gaia DR3 SPCC/PCC when solved, or the Planckian stellar locus). Uses the stars layer when separated and updates both layers"
            onClicked: card.controller.OnCalibrateStarColors()
        }
        SegToggle {
            objectName: "PickBackgroundButton"
            text: "Pick background…"
            enabled: card.viewModel.Idle
            checked: card.viewModel.CanvasTools.PickingBackground
            ToolTip.visible: hovered
            ToolTip.text: "Then click on empty sky: no nebula, no bright stars. Red and blue are shifted in the linear data so that patch is grey. Undo to try another"
            onClicked: {
                card.controller.OnPickBackground()
                checked = Qt.binding(() => card.viewModel.CanvasTools.PickingBackground)
            }
        }
    }
    VText {
        objectName: "ColorCalibrationAdvisoryText"
        visible: text !== ""
        color: Theme.WarnBrush
        size: 11
        wrapMode: Text.WordWrap
        Layout.fillWidth: true
        text: card.colour.ColorCalibrationAdvisory
    }
    Rectangle {
        visible: card.colour.ColorCalibrationNote !== ""
        color: "#18FFFFFF"
        radius: 4
        Layout.fillWidth: true
        implicitHeight: noteText.implicitHeight + 12
        VText {
            id: noteText
            objectName: "ColorCalibrationNoteText"
            x: 8
            y: 6
            width: parent.width - 16
            kind: "muted"
            size: 11
            wrapMode: Text.WordWrap
            text: card.colour.ColorCalibrationNote
        }
    }
}
