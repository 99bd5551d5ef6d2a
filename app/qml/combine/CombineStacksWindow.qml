import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// "Color picture from stacks": stack files of one target from anywhere, each with its filter role, a palette, and
// "Combine and edit", which lines them up by their stars and hands the picture to the editor. It holds no state of
// its own; the opener closes it after a combination it handed on. Closing it cancels a running combination.
ApplicationWindow {
    id: combineWindow
    required property QtObject viewModel
    property real uiScale: 1
    readonly property real scaling: uiScale > 0 ? uiScale : 1
    readonly property QtObject vm: viewModel

    title: "Color picture from stacks"
    width: 760
    height: 560
    minimumWidth: 560
    minimumHeight: 380
    color: Theme.C_0A0D13
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.base: Theme.C_0C1017
    palette.button: Theme.C_1A2029
    palette.buttonText: Theme.TextPrimaryBrush
    palette.window: Theme.PanelBgBrush
    palette.highlight: Theme.AccentBrush
    palette.highlightedText: Theme.C_FFFFFF

    onClosing: combineWindow.vm.CancelCombine()

    // Stop while a combination runs, Close otherwise.
    function onCancel() {
        if (combineWindow.vm.Busy)
            combineWindow.vm.CancelCombine()
        else
            combineWindow.close()
    }
    function localPaths(urls) {
        const paths = []
        for (let i = 0; i < urls.length; ++i) {
            const text = urls[i].toString()
            if (text.startsWith("file://"))
                paths.push(decodeURIComponent(text.replace(/^file:\/\//, "")))
        }
        return paths
    }

    // Esc closes the window when idle and does nothing while a combination runs.
    Shortcut {
        sequence: "Esc"
        onActivated: {
            if (combineWindow.vm.Idle)
                combineWindow.close()
        }
    }

    Item {
        id: scaler
        objectName: "Scaler"
        width: parent.width / combineWindow.scaling
        height: parent.height / combineWindow.scaling
        scale: combineWindow.scaling
        transformOrigin: Item.TopLeft

        DropArea {
            objectName: "CombineDropArea"
            anchors.fill: parent
            onEntered: drag => {
                drag.accepted = drag.hasUrls
                drag.action = Qt.CopyAction
            }
            onDropped: drop => {
                if (!drop.hasUrls || combineWindow.vm.Busy)
                    return
                drop.action = Qt.CopyAction
                drop.accept()
                combineWindow.vm.AddFiles(combineWindow.localPaths(drop.urls))
            }
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            // Header.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                Layout.topMargin: 18
                Layout.bottomMargin: 12
                spacing: 6
                Text {
                    text: "Color picture from stacks"
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    color: Theme.C_AEB8C4
                    font.pointSize: 0.75 * 12.5
                    text: "Stacks from anywhere on the disk, made here or in another program (APP, PixInsight, Siril): FITS, XISF or TIFF, 16 or 32 bit. Each file's filter is read from its header or its name; change it in its row if it is wrong. The stacks may be framed differently: they are lined up by their stars."
                }
            }

            // The files.
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                radius: 6
                color: Theme.C_0E131B
                border.width: 1
                border.color: Theme.C_1B212B

                ColumnLayout {
                    anchors.fill: parent
                    visible: combineWindow.vm.HasFiles
                    spacing: 0
                    ListView {
                        id: fileList
                        objectName: "CombineFileList"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.margins: 8
                        Layout.topMargin: 6
                        Layout.bottomMargin: 6
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: combineWindow.vm.Files
                        ScrollBar.vertical: VScrollBar {}
                        delegate: Item {
                            id: fileRow
                            required property QtObject modelData
                            required property int index
                            objectName: "CombineFileRow"
                            readonly property string text: modelData.Name
                            readonly property string path: modelData.Path
                            width: fileList.width
                            height: rowLayout.implicitHeight + 8
                            RowLayout {
                                id: rowLayout
                                anchors.fill: parent
                                anchors.topMargin: 4
                                anchors.bottomMargin: 4
                                spacing: 10
                                Rectangle {
                                    Layout.alignment: Qt.AlignVCenter
                                    implicitWidth: 4
                                    implicitHeight: 30
                                    radius: 2
                                    color: fileRow.modelData.Bar
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Layout.alignment: Qt.AlignVCenter
                                    spacing: 1
                                    Text {
                                        Layout.fillWidth: true
                                        text: fileRow.modelData.Name
                                        color: Theme.TextPrimaryBrush
                                        font.pointSize: 0.75 * 12.5
                                        font.weight: Font.DemiBold
                                        elide: Text.ElideRight
                                        HoverHandler { id: nameHover }
                                        ToolTip.visible: nameHover.hovered
                                        ToolTip.delay: 500
                                        ToolTip.text: fileRow.modelData.Path
                                    }
                                    Muted {
                                        Layout.fillWidth: true
                                        text: fileRow.modelData.Detail
                                        size: 11
                                        elide: Text.ElideRight
                                    }
                                }
                                VComboBox {
                                    objectName: "CombineRoleBox"
                                    Layout.alignment: Qt.AlignVCenter
                                    Layout.minimumWidth: 120
                                    Layout.minimumHeight: 28
                                    font.pixelSize: 12
                                    enabled: combineWindow.vm.Idle
                                    model: combineWindow.vm.RoleNames
                                    currentIndex: fileRow.modelData.RoleIndex
                                    onActivated: index => fileRow.modelData.RoleIndex = index
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                    ToolTip.text: "The filter this stack is"
                                }
                                VButton {
                                    objectName: "CombineRemoveButton"
                                    Layout.alignment: Qt.AlignVCenter
                                    kind: "tool"
                                    text: "✕"
                                    enabled: combineWindow.vm.Idle
                                    onClicked: combineWindow.vm.RemoveFile(fileRow.index)
                                    ToolTip.visible: hovered
                                    ToolTip.delay: 500
                                    ToolTip.text: "Take it off this list (the file is not touched)"
                                }
                            }
                        }
                    }
                    VButton {
                        objectName: "CombineAddButton"
                        Layout.leftMargin: 8
                        Layout.rightMargin: 8
                        Layout.bottomMargin: 8
                        font.pixelSize: 12
                        text: "Add stacks…"
                        enabled: combineWindow.vm.Idle
                        onClicked: addDialog.open()
                    }
                }

                Column {
                    anchors.centerIn: parent
                    visible: !combineWindow.vm.HasFiles
                    spacing: 10
                    Text {
                        objectName: "CombineDropHint"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Drop the stacks here"
                        color: Theme.C_AEB8C4
                        font.pixelSize: 14
                    }
                    VButton {
                        objectName: "CombineAddButton"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.max(130, implicitWidth)
                        text: "Add stacks…"
                        onClicked: addDialog.open()
                    }
                }
            }

            // The palette, its note and the status.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 22
                Layout.rightMargin: 22
                Layout.topMargin: 12
                spacing: 6
                RowLayout {
                    spacing: 10
                    Text {
                        text: "Palette"
                        color: Theme.TextPrimaryBrush
                        font.pointSize: 0.75 * 12.5
                    }
                    VComboBox {
                        objectName: "CombinePaletteBox"
                        Layout.minimumWidth: 200
                        Layout.minimumHeight: 28
                        font.pixelSize: 12
                        enabled: combineWindow.vm.Idle
                        model: combineWindow.vm.PaletteNames
                        currentIndex: combineWindow.vm.PaletteIndex
                        onActivated: index => combineWindow.vm.PaletteIndex = index
                    }
                }
                Muted {
                    objectName: "CombinePaletteNote"
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    size: 12
                    text: combineWindow.vm.PaletteNote
                }
                Text {
                    objectName: "CombineStatus"
                    Layout.fillWidth: true
                    visible: combineWindow.vm.HasStatus
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                    color: combineWindow.vm.StatusIsError ? Theme.BadBrush : Theme.TextPrimaryBrush
                    text: combineWindow.vm.Status
                }
            }

            // The buttons.
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 14
                implicitHeight: buttons.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.C_1B212B
                }
                RowLayout {
                    id: buttons
                    anchors.fill: parent
                    anchors.leftMargin: 22
                    anchors.rightMargin: 22
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    spacing: 8
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: busyBar.implicitHeight
                        ProgressBar {
                            id: busyBar
                            objectName: "CombineBusyBar"
                            width: Math.min(220, parent.width)
                            anchors.verticalCenter: parent.verticalCenter
                            visible: combineWindow.vm.Busy
                            indeterminate: true
                        }
                    }
                    VButton {
                        objectName: "CombineCancelButton"
                        Layout.minimumWidth: 90
                        text: combineWindow.vm.Busy ? "Stop" : "Close"
                        onClicked: combineWindow.onCancel()
                    }
                    VButton {
                        objectName: "CombineRunButton"
                        Layout.minimumWidth: 150
                        kind: "accent"
                        text: "Combine and edit"
                        enabled: combineWindow.vm.CanCombine
                        onClicked: combineWindow.vm.Combine()
                        ToolTip.visible: hovered
                        ToolTip.delay: 500
                        ToolTip.text: "Line the stacks up, combine them and open the picture in the editor"
                    }
                }
            }
        }
    }

    VOpenDialog {
        id: addDialog
        objectName: "CombineAddDialog"
        title: "Add stacks"
        multiple: true
        nameFilters: ["FITS, XISF and TIFF stacks (*.fits *.fit *.fts *.xisf *.tif *.tiff)", "All files (*)"]
        onChosenFiles: files => combineWindow.vm.AddFiles(combineWindow.localPaths(files))
    }
}
