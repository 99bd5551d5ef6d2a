import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The stack card's calibration masters: the heading with what Automatic means, "Looking…" while masters are
// searched, "Find masters…" and "Reset to automatic"; a list per kind with the recommended ones chosen, or for
// several nights a row per night in their place; the hint that says what is applied and what is missing.
ColumnLayout {
    id: block
    required property QtObject masters
    property bool busy: false

    Layout.fillWidth: true
    spacing: 6
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        // The heading and its ⓘ as one group: the explanation shows anywhere over it, the gap included.
        Item {
            objectName: "StackMastersHeading"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: mastersHeading.implicitWidth
            implicitHeight: mastersHeading.implicitHeight
            Row {
                id: mastersHeading
                spacing: 6
                SectionLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "CALIBRATION MASTERS"
                }
                Muted {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "ⓘ"
                    size: 12
                }
            }
            HoverHandler { id: mastersHeadingHover }
            ToolTip.visible: mastersHeadingHover.hovered
            ToolTip.text: "Automatic is the master recommended for the lights, matched on camera, size, gain, temperature, exposure and filter; with several nights, each night gets its own, and a choice is remembered for the night. A dark flat is subtracted from the flat before normalising it. A dark already contains the bias, so a bias is only used when there is no dark or the dark's exposure differs."
        }
        Muted {
            objectName: "StackMastersLookingText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            visible: block.masters.IsFindingMasters
            text: "Looking…"
            size: 11
        }
        Item {
            Layout.fillWidth: true
            visible: !block.masters.IsFindingMasters
        }
        VButton {
            objectName: "StackFindMastersButton"
            enabled: !block.busy && !block.masters.IsFindingMasters
            text: "Find masters…"
            size: 11
            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
            ToolTip.visible: hovered
            ToolTip.text: "Look through a folder for master darks, flats, dark flats and biases (PixInsight, Siril, APP), remember them and assign the right ones"
            onClicked: mastersFolder.openNear(block.masters.SuggestedFolder)
        }
        VButton {
            objectName: "StackResetMastersButton"
            enabled: !block.busy
            text: "Reset to automatic"
            size: 11
            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
            ToolTip.visible: hovered
            ToolTip.text: "Back to the recommended master of each kind (for every night): the dark of the same exposure, the flat of the same filter, the dark flat of the flat's exposure"
            onClicked: block.masters.AutoAssignMasters()
        }
    }
    MasterKindRow {
        // One set for one night; several nights have the table instead.
        visible: !block.masters.StackIsMultiNight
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
        // One set for one night; several nights have the table instead.
        visible: !block.masters.StackIsMultiNight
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
        // One set for one night; several nights have the table instead.
        visible: !block.masters.StackIsMultiNight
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
        // One set for one night; several nights have the table instead.
        visible: !block.masters.StackIsMultiNight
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
    // Many nights scroll within 300 pixels, so the card keeps its buttons in view.
    ScrollView {
        id: nightsScroll
        objectName: "StackNightsScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(300, nightsTable.implicitHeight)
        visible: block.masters.StackIsMultiNight
        clip: true
        contentWidth: availableWidth
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        NightMastersTable {
            id: nightsTable
            // Room on the right for the vertical scroll bar.
            width: nightsScroll.availableWidth - 4
            rows: block.masters.StackNights
            busy: block.busy
        }
    }
    Muted {
        objectName: "StackMasterHint"
        Layout.fillWidth: true
        visible: text !== ""
        text: block.masters.MasterHint
        size: 12
        wrapMode: Text.Wrap
    }
    VFolderDialog {
        id: mastersFolder
        title: "Choose a folder of calibration masters"
        onChosen: (folder) => block.masters.FindMasters(decodeURIComponent(folder.toString().replace(/^file:\/\//, "")))
    }
}
