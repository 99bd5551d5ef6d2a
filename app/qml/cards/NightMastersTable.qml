import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The masters of every night of a stack over several nights: a row per night with its four masters, its warning,
// note, "Find…" and "↑ Same" (the night before's masters).
ColumnLayout {
    id: table
    required property var rows
    property bool busy: false

    objectName: "NightMastersTable"
    spacing: 4
    Repeater {
        model: table.rows
        delegate: RowLayout {
            id: night
            // A row can go before its delegate does (the nights are made anew when the list changes): every
            // binding reads it through ?. and falls back while it is gone.
            required property QtObject modelData
            readonly property string text: modelData?.Label ?? ""
            objectName: "NightMastersRow"
            Layout.fillWidth: true
            spacing: 6
            ColumnLayout {
                Layout.preferredWidth: 110
                spacing: 0
                VText {
                    text: night.modelData?.Label ?? ""
                    size: 12
                }
                Muted {
                    text: night.modelData?.Detail ?? ""
                    size: 11
                }
            }
            Repeater {
                model: [
                    { kind: 0, list: night.modelData?.Darks ?? [], index: night.modelData?.DarkIndex ?? -1 },
                    { kind: 1, list: night.modelData?.Flats ?? [], index: night.modelData?.FlatIndex ?? -1 },
                    { kind: 2, list: night.modelData?.DarkFlats ?? [], index: night.modelData?.DarkFlatIndex ?? -1 },
                    { kind: 3, list: night.modelData?.Biases ?? [], index: night.modelData?.BiasIndex ?? -1 }
                ]
                delegate: VComboBox {
                    required property var modelData
                    Layout.fillWidth: true
                    enabled: !table.busy && !(night.modelData?.IsFinding ?? true)
                    model: modelData.list
                    textRole: "Short"
                    currentIndex: modelData.index
                    onActivated: index => night.modelData.Pick(modelData.kind, index)
                    ToolTip.visible: hovered && currentIndex >= 0
                    ToolTip.text: currentIndex >= 0 && currentIndex < modelData.list.length
                                  ? modelData.list[currentIndex].Display : ""
                }
            }
            Text {
                Layout.preferredWidth: 110
                text: (night.modelData?.WarningShort ?? "") !== "" ? night.modelData.WarningShort
                                                                   : night.modelData?.Note ?? ""
                color: (night.modelData?.WarningShort ?? "") !== "" ? Theme.BadBrush : Theme.C_C9D3DD
                font.pixelSize: 11
                elide: Text.ElideRight
                ToolTip.visible: warningArea.containsMouse && (night.modelData?.Warning ?? "") !== ""
                ToolTip.text: night.modelData?.Warning ?? ""
                MouseArea {
                    id: warningArea
                    anchors.fill: parent
                    hoverEnabled: true
                }
            }
            VButton {
                enabled: !table.busy && !(night.modelData?.IsFinding ?? true)
                text: "Find…"
                onClicked: folderDialog.openNear(night.modelData?.SuggestedFolder ?? "")
            }
            VButton {
                visible: night.modelData?.CanCopy ?? false
                enabled: !table.busy
                text: "↑ Same"
                onClicked: night.modelData.CopyPrevious()
            }
            VFolderDialog {
                id: folderDialog
                objectName: "NightFindDialog"
                title: "Choose a folder of masters for " + (night.modelData?.Label ?? "")
                onChosen: (folder) => night.modelData?.FindIn(decodeURIComponent(folder.toString().replace(/^file:\/\//, "")))
            }
        }
    }
}
