import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The stack card's calibration masters: a list per kind with the recommended ones chosen, the hint that says what
// is applied and what is missing, "Find masters…", "Reset to automatic", and for several nights a row per night.
ColumnLayout {
    id: block
    required property QtObject masters
    property bool busy: false

    Layout.fillWidth: true
    spacing: 6
    SectionLabel { text: "CALIBRATION MASTERS" }
    MasterKindRow {
        masters: block.masters
        kind: 0
        kindName: "Dark"
        boxName: "StackDarkBox"
        addName: "StackAddDarkButton"
        busy: block.busy
        choices: block.masters.DarkChoices
        selectedIndex: block.masters.SelectedDarkIndex
        onPicked: index => block.masters.SelectedDarkIndex = index
    }
    MasterKindRow {
        masters: block.masters
        kind: 1
        kindName: "Flat"
        boxName: "StackFlatBox"
        addName: "StackAddFlatButton"
        busy: block.busy
        choices: block.masters.FlatChoices
        selectedIndex: block.masters.SelectedFlatIndex
        onPicked: index => block.masters.SelectedFlatIndex = index
    }
    MasterKindRow {
        masters: block.masters
        kind: 2
        kindName: "Dark flat"
        boxName: "StackDarkFlatBox"
        addName: "StackAddDarkFlatButton"
        busy: block.busy
        choices: block.masters.DarkFlatChoices
        selectedIndex: block.masters.SelectedDarkFlatIndex
        onPicked: index => block.masters.SelectedDarkFlatIndex = index
    }
    MasterKindRow {
        masters: block.masters
        kind: 3
        kindName: "Bias"
        boxName: "StackBiasBox"
        addName: "StackAddBiasButton"
        busy: block.busy
        choices: block.masters.BiasChoices
        selectedIndex: block.masters.SelectedBiasIndex
        onPicked: index => block.masters.SelectedBiasIndex = index
    }
    NightMastersTable {
        Layout.fillWidth: true
        visible: block.masters.StackIsMultiNight
        rows: block.masters.StackNights
        busy: block.busy
    }
    Muted {
        objectName: "StackMasterHint"
        Layout.fillWidth: true
        visible: text !== ""
        text: block.masters.MasterHint
        size: 12
        wrapMode: Text.Wrap
    }
    RowLayout {
        spacing: 8
        VButton {
            objectName: "StackFindMastersButton"
            enabled: !block.busy && !block.masters.IsFindingMasters
            text: "Find masters…"
            onClicked: mastersFolder.openNear(block.masters.SuggestedFolder)
        }
        VButton {
            objectName: "StackResetMastersButton"
            enabled: !block.busy
            text: "Reset to automatic"
            onClicked: block.masters.AutoAssignMasters()
        }
    }
    VFolderDialog {
        id: mastersFolder
        title: "Choose a folder of calibration masters"
        onChosen: (folder) => block.masters.FindMasters(decodeURIComponent(folder.toString().replace(/^file:\/\//, "")))
    }
}
