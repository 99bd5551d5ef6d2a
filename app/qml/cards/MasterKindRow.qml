import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// One kind of calibration master on the stack card: its list (the recommended ones marked) and "Add file…".
RowLayout {
    id: row
    required property QtObject masters
    required property int kind
    required property string kindName
    required property string boxName
    required property string addName
    required property var choices
    required property int selectedIndex
    property bool busy: false
    signal picked(int index)

    Layout.fillWidth: true
    spacing: 8
    VText {
        Layout.preferredWidth: 72
        text: row.kindName
        size: 12
    }
    VComboBox {
        objectName: row.boxName
        Layout.fillWidth: true
        enabled: !row.busy
        model: row.choices
        textRole: "Display"
        currentIndex: row.selectedIndex
        onActivated: index => row.picked(index)
        property string text: displayText
    }
    VButton {
        objectName: row.addName
        enabled: !row.busy
        text: "Add file…"
        onClicked: fileDialog.openNear(row.masters.SuggestedFolder)
    }
    VOpenDialog {
        id: fileDialog
        title: "Choose a master " + row.kindName.toLowerCase()
        nameFilters: ["FITS and XISF files (*.fits *.fit *.fts *.xisf)", "All files (*)"]
        onChosen: file => row.masters.AddMaster(row.kind, decodeURIComponent(file.toString().replace(/^file:\/\//, "")))
    }
}
