import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// One stack of the masters dialog: its name and frames, "Per night…" for a stack over several nights, the frame set,
// a colour camera's filter type and the four masters.
Rectangle {
    id: card
    required property QtObject row
    readonly property string text: row.Name
    signal perNight()

    objectName: "MastersRowCard"
    implicitHeight: content.implicitHeight + 20
    color: Theme.C_11151D
    border.color: Theme.C_222A36
    border.width: 1
    radius: 8

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            VText {
                text: card.row.Name
                size: 13
                font.weight: 600
            }
            VText {
                Layout.fillWidth: true
                text: card.row.Detail
                size: 12
                color: Theme.C_AEB8C4
                elide: Text.ElideRight
            }
            VButton {
                objectName: "MastersPerNightButton"
                visible: card.row.HasNights
                text: "Per night…"
                size: 12
                onClicked: card.perNight()
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: "The masters of each night: with Automatic below, every night is calibrated with its own, which you can see and change there"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: card.row.HasFrameChoice
            spacing: 0
            VText {
                Layout.preferredWidth: 64
                text: "Frames"
                size: 12
            }
            VComboBox {
                objectName: "MastersFramesBox"
                Layout.fillWidth: true
                model: card.row.FrameSetNames
                currentIndex: card.row.FrameSetIndex
                onActivated: index => card.row.FrameSetIndex = index
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: "The good frames only, or the rejected ones too: with few good frames, the rejected ones add depth (and let trails be taken out), at some cost in sharpness. Remembered for this target and filter"
            }
        }

        VText {
            objectName: "MastersFrameWarning"
            Layout.fillWidth: true
            visible: card.row.HasFrameWarning
            text: card.row.FrameWarning
            wrapMode: Text.WordWrap
            size: 11.5
            color: Theme.WarnBrush
        }

        RowLayout {
            Layout.fillWidth: true
            visible: card.row.HasTypeChoice
            spacing: 0
            VText {
                Layout.preferredWidth: 64
                text: "Filter"
                size: 12
            }
            VComboBox {
                objectName: "MastersFilterBox"
                Layout.fillWidth: true
                model: card.row.TypeNames
                currentIndex: card.row.TypeIndex
                onActivated: index => card.row.TypeIndex = index
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: "What the filter is, when its name does not say. A dual-band filter's stack is split into Ha (or SII) and OIII for the dual-band workflows. Remembered for this target."
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            rowSpacing: 4
            columnSpacing: 0
            Repeater {
                model: [
                    { label: "Dark", name: "MastersDarkBox", list: card.row.Darks, index: card.row.DarkIndex, kind: 0 },
                    { label: "Flat", name: "MastersFlatBox", list: card.row.Flats, index: card.row.FlatIndex, kind: 1 },
                    { label: "Dark flat", name: "MastersDarkFlatBox", list: card.row.DarkFlats, index: card.row.DarkFlatIndex, kind: 2 },
                    { label: "Bias", name: "MastersBiasBox", list: card.row.Biases, index: card.row.BiasIndex, kind: 3 }
                ]
                delegate: RowLayout {
                    required property var modelData
                    Layout.columnSpan: 2
                    Layout.fillWidth: true
                    spacing: 0
                    VText {
                        Layout.preferredWidth: 64
                        text: modelData.label
                        size: 12
                    }
                    VComboBox {
                        objectName: modelData.name
                        Layout.fillWidth: true
                        model: modelData.list
                        textRole: "Display"
                        currentIndex: modelData.index
                        onActivated: index => card.row.PickAt(modelData.kind, index)
                    }
                }
            }
        }
    }
}
