import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The colour calibration step's settings; the sensor and filter rows show only for the catalogue modes and keep
// their values when hidden.
ColumnLayout {
    id: editor
    required property QtObject viewModel
    // The step kind's editor model (StepEditor).
    required property QtObject step
    spacing: 6
    Layout.fillWidth: true

    SectionLabel { text: "SETTINGS" }
    VComboBox {
        objectName: "SpccModeBox"
        model: editor.step.ColorCalibrationModes
        currentIndex: editor.step.SpccModeIndex
        onActivated: index => editor.step.SpccModeIndex = index
        Layout.fillWidth: true
        Layout.minimumHeight: 28
        ToolTip.visible: hovered
        ToolTip.text: "SPCC integrates Gaia DR3 stellar spectra over your camera's QE curve and filter passbands; PCC uses ideal flat-QE photometric passbands; Stellar Locus locks star colors onto the Planckian locus without a catalog"
    }
    ChoiceBoxRow {
        visible: editor.step.SpccIsCatalogMode
        values: editor.step; name: "SpccSensorIndex"; itemName: "SpccSensor"; items: editor.step.SpccSensors
        label: "Sensor QE"; tip: "Quantum efficiency curve of the camera sensor"
    }
    ChoiceBoxRow {
        visible: editor.step.SpccIsCatalogMode
        values: editor.step; name: "SpccFilterIndex"; itemName: "SpccFilter"; items: editor.step.SpccFilterProfiles
        label: "Filters"; tip: "RGB filter transmission passbands (or Bayer CFA + UV/IR cut for color cameras)"
    }
    ChoiceBoxRow {
        values: editor.step; name: "SpccWhiteReferenceIndex"; itemName: "SpccWhiteReference"; items: editor.step.SpccWhiteReferences
        label: "White ref"; tip: "Reference spectrum that defines neutral white (R = G = B)"
    }
    VCheckBox {
        Layout.fillWidth: true
        objectName: "SpccNeutralizeBackgroundCheck"
        text: "Neutralize sky background"
        checked: editor.step.SpccNeutralizeBackground
        onToggled: editor.step.SpccNeutralizeBackground = checked
        ToolTip.visible: hovered
        ToolTip.text: "Aligns the dark-sky floor of red and blue to green when calibrating star colors"
    }
}
