import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The save-project dialog over the editor: a new project's name and the folder it goes into, or the question about
// an open project's changes; on closing with unsaved changes also "Close without saving". It answers once: the save
// button (or Enter while it is enabled) and "Close without saving" through answered, Cancel, Escape or closing the
// window through dismissed.
Window {
    id: dialog
    objectName: "SaveProjectDialog"
    required property QtObject model
    property real uiScale: 1
    property bool finished: false
    signal answered(bool save, string name)
    signal dismissed()

    title: model.Title
    modality: Qt.ApplicationModal
    // As tall as its content; its size follows the content, not the user.
    flags: Qt.Dialog | Qt.MSWindowsFixedSizeDialogHint
    width: 520 * uiScale
    height: content.implicitHeight * uiScale
    color: Theme.PanelBgBrush
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.toolTipBase: Theme.PanelBgBrush
    palette.toolTipText: Theme.TextPrimaryBrush

    function save() {
        if (finished || !model.SaveEnabled) {
            return
        }
        finished = true
        answered(true, model.NamePanelVisible ? model.Name.trim() : "")
    }
    function discard() {
        if (finished) {
            return
        }
        finished = true
        answered(false, "")
    }
    function cancel() {
        if (finished) {
            return
        }
        finished = true
        dismissed()
    }

    onClosing: cancel()
    onVisibleChanged: {
        if (visible && model.NamePanelVisible) {
            nameField.forceActiveFocus()
            nameField.selectAll()
        }
    }

    Shortcut { sequences: ["Return", "Enter"]; onActivated: dialog.save() }
    Shortcut { sequence: "Escape"; onActivated: dialog.cancel() }

    Item {
        objectName: "SaveProjectScaler"
        width: dialog.width / scale
        height: dialog.height / scale
        transformOrigin: Item.TopLeft
        scale: dialog.uiScale

        ColumnLayout {
            id: content
            width: 520
            spacing: 12

            ColumnLayout {
                spacing: 10
                Layout.margins: 20
                Layout.fillWidth: true
                VText {
                    objectName: "SaveProjectHeading"
                    size: 16
                    font.weight: Font.DemiBold
                    text: dialog.model.Heading
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                VText {
                    objectName: "SaveProjectIntro"
                    kind: "muted"
                    size: 12.5
                    text: dialog.model.Intro
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                ColumnLayout {
                    visible: dialog.model.NamePanelVisible
                    spacing: 6
                    Layout.fillWidth: true
                    VText { size: 12; text: "Project name" }
                    VTextField {
                        id: nameField
                        objectName: "ProjectNameField"
                        text: dialog.model.Name
                        onTextEdited: dialog.model.Name = text
                        Layout.fillWidth: true
                    }
                    VText {
                        objectName: "SaveProjectWhereText"
                        kind: "muted"
                        size: 11
                        text: dialog.model.Where
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }
            Rectangle {
                color: Theme.C_0C1017
                Layout.fillWidth: true
                implicitHeight: buttons.implicitHeight + 24
                RowLayout {
                    id: buttons
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 10
                    VButton {
                        objectName: "SaveProjectDiscardButton"
                        text: "Close without saving"
                        visible: dialog.model.DiscardVisible
                        onClicked: dialog.discard()
                    }
                    Item { Layout.fillWidth: true }
                    VButton {
                        objectName: "SaveProjectCancelButton"
                        text: "Cancel"
                        Layout.minimumWidth: 90
                        onClicked: dialog.cancel()
                    }
                    VButton {
                        objectName: "SaveProjectSaveButton"
                        kind: "accent"
                        text: dialog.model.SaveText
                        enabled: dialog.model.SaveEnabled
                        Layout.minimumWidth: 120
                        onClicked: dialog.save()
                    }
                }
            }
        }
    }
}
