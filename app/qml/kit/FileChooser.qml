import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The program's file and folder dialog, drawn over its window in the theme's colours; the kit's VOpenDialog,
// VSaveDialog and VFolderDialog are this with their mode. A readable path of folders (each one a click away) and
// ↑ Up; a path box that takes a typed folder or file (Ctrl+L; a local path, never a file URL); the folder's
// entries, folders first, of the chosen type; ↑/↓ move the selection and Return opens it (a folder is entered, a
// file chosen), Ctrl/Shift-click and Ctrl+A select several files where the dialog takes several; a save dialog's
// name box keeps its name across folders and takes a full path. The button acts on what the dialog shows: Save
// saves the name box's file, Open the selected files, a folder dialog's Open the selected folder or the one shown.
// `openIn(folder, name)` opens it in that folder (its nearest existing one), `openNear` where it last chose;
// `open()` where it was last, else where it last chose, else the home folder. `chosenUrls` hands on the choice.
Dialog {
    id: dialog
    // The dialog's kind: FilePicker.Mode's number (an open dialog 0, or 1 for several files; save 2; folder 3).
    property alias fileMode: picker.mode
    property alias nameFilters: picker.nameFilters
    property alias defaultSuffix: picker.defaultSuffix
    property alias currentFolder: picker.folderUrl
    readonly property url selectedFile: picker.selectedUrl
    readonly property var selectedFiles: picker.selectedUrls
    property string acceptLabel: fileMode === 2 ? "Save" : "Open"
    readonly property FilePicker picker: picker
    property bool prepared: false
    signal chosenUrls(var urls)

    function openIn(folder, name) {
        picker.Open(folder, name ?? "")
        prepared = true
        open()
    }
    function openNear(folder, name) {
        picker.OpenNear(folder, name ?? "")
        prepared = true
        open()
    }
    // What the button does: accepts when the dialog's choice is made, else goes where the choice leads.
    function proceed() {
        if (picker.Proceed())
            accept()
    }
    function show(row) {
        if (row >= 0 && body.item)
            body.item.entries.positionViewAtIndex(row, ListView.Contain)
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(820, (parent ? parent.width : 820) - 40)
    height: Math.min(580, (parent ? parent.height : 580) - 40)
    modal: true
    focus: true
    padding: 14
    topPadding: 10
    closePolicy: Popup.CloseOnEscape

    onAboutToShow: {
        body.active = true
        if (!prepared)
            picker.Prepare()
        prepared = false
        body.item.pathField.text = picker.folder
        body.item.nameField.text = picker.name
    }
    onOpened: {
        const nameField = body.item.nameField
        const pathField = body.item.pathField
        if (fileMode === 2) {
            nameField.forceActiveFocus()
            const dot = nameField.text.lastIndexOf(".")
            nameField.select(0, dot > 0 ? dot : nameField.text.length)
        } else {
            pathField.forceActiveFocus()
            pathField.selectAll()
        }
    }
    onAccepted: {
        const urls = picker.Chosen()
        if (urls.length > 0)
            chosenUrls(urls)
    }

    FilePicker {
        id: picker
        onFolderChanged: if (body.item) body.item.pathField.text = folder
        onNameChanged: if (body.item && body.item.nameField.text !== name) body.item.nameField.text = name
        onCurrentRowChanged: dialog.show(currentRow)
    }

    Overlay.modal: Rectangle { color: Theme.C_B0000000 }
    background: Rectangle {
        color: Theme.PanelBgBrush
        border.width: 1
        border.color: Theme.PanelBorderBrush
        radius: 10
    }
    header: Item {
        implicitHeight: heading.implicitHeight + 18
        VText {
            id: heading
            objectName: "FileDialogTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            kind: "h1"
            text: dialog.title
            elide: Text.ElideRight
        }
    }

    Shortcut {
        enabled: dialog.opened
        sequence: "Ctrl+L"
        onActivated: {
            body.item.pathField.forceActiveFocus()
            body.item.pathField.selectAll()
        }
    }

    // ↑/↓ and the page keys move the selection from the path box, the name box and the list alike.
    function moveKey(event) {
        const steps = { [Qt.Key_Up]: -1, [Qt.Key_Down]: 1, [Qt.Key_PageUp]: -10, [Qt.Key_PageDown]: 10 }
        const step = steps[event.key]
        if (step === undefined)
            return false
        picker.Move(step, (event.modifiers & Qt.ShiftModifier) !== 0)
        return true
    }

    // What the dialog shows is made at its first opening: a window holds several of these closed, and made with
    // the window they would lengthen its start.
    contentItem: Loader {
        id: body
        active: false
        sourceComponent: ColumnLayout {
            readonly property alias pathField: pathField
            readonly property alias nameField: nameField
            readonly property alias entries: entries
            spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 6
                    VButton {
                        objectName: "FileDialogUpButton"
                        text: "↑ Up"
                        enabled: picker.folder !== "/" && picker.folder !== ""
                        focusPolicy: Qt.NoFocus
                        onClicked: picker.Up()
                    }
                    // The folders from the root to the one shown, the last one in bold; the end stays in view.
                    Flickable {
                        id: crumbsView
                        Layout.fillWidth: true
                        Layout.preferredHeight: 28
                        contentWidth: crumbRow.width
                        contentHeight: height
                        contentX: Math.max(0, contentWidth - width)
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        Row {
                            id: crumbRow
                            height: parent.height
                            spacing: 2
                            Repeater {
                                model: picker.crumbs
                                delegate: Row {
                                    required property var modelData
                                    required property int index
                                    readonly property bool last: index === picker.crumbs.length - 1
                                    height: crumbRow.height
                                    spacing: 2
                                    VText {
                                        visible: index > 1
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: "›"
                                        color: Theme.TextMutedBrush
                                    }
                                    Rectangle {
                                        objectName: "FileDialogCrumb"
                                        readonly property string text: parent.modelData.name
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: crumbText.implicitWidth + 12
                                        height: 24
                                        radius: 5
                                        color: crumbMouse.containsMouse ? Theme.C_1B212B : "transparent"
                                        VText {
                                            id: crumbText
                                            anchors.centerIn: parent
                                            text: parent.text
                                            color: Theme.TextPrimaryBrush
                                            font.weight: last ? Font.Bold : Font.Normal
                                        }
                                        MouseArea {
                                            id: crumbMouse
                                            anchors.fill: parent
                                            hoverEnabled: true
                                            onClicked: picker.GoTo(modelData.path)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                VTextField {
                    id: pathField
                    objectName: "FileDialogPathField"
                    Layout.fillWidth: true
                    placeholderText: "Type a folder or a file and press Return"
                    Keys.onPressed: event => event.accepted = dialog.moveKey(event)
                    Keys.onReturnPressed: submit()
                    Keys.onEnterPressed: submit()
                    function submit() {
                        if (text === picker.folder) {
                            dialog.proceed()
                            return
                        }
                        if (picker.TypePath(text))
                            dialog.accept()
                        else if (picker.problem === "")
                            text = picker.folder
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: Theme.C_0C1017
                    border.width: 1
                    border.color: entries.activeFocus ? Theme.AccentBrush : Theme.C_2A3340
                    radius: 6

                    ListView {
                        id: entries
                        objectName: "FileDialogList"
                        anchors.fill: parent
                        anchors.margins: 4
                        clip: true
                        model: picker
                        currentIndex: picker.currentRow
                        boundsBehavior: Flickable.StopAtBounds
                        activeFocusOnTab: true
                        ScrollBar.vertical: VScrollBar {}
                        Keys.onPressed: event => {
                            if (dialog.moveKey(event)) {
                                event.accepted = true
                            } else if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                                picker.Move(event.key === Qt.Key_Home ? -picker.rowCount() : picker.rowCount(),
                                            (event.modifiers & Qt.ShiftModifier) !== 0)
                                event.accepted = true
                            } else if (event.key === Qt.Key_A && (event.modifiers & Qt.ControlModifier)) {
                                picker.SelectAll()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Backspace
                                       || (event.key === Qt.Key_Up && (event.modifiers & Qt.AltModifier))) {
                                picker.Up()
                                event.accepted = true
                            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                                if (picker.currentRow >= 0 && picker.selectedCount <= 1) {
                                    if (picker.Activate(picker.currentRow))
                                        dialog.accept()
                                } else {
                                    dialog.proceed()
                                }
                                event.accepted = true
                            }
                        }
                        delegate: Rectangle {
                            id: row
                            objectName: "FileDialogEntry"
                            required property int index
                            required property string name
                            required property bool isFolder
                            required property bool selected
                            required property string detail
                            readonly property string text: name
                            width: ListView.view.width
                            height: 28
                            radius: 5
                            color: selected ? Theme.C_2A2140 : rowMouse.containsMouse ? Theme.C_1B212B : "transparent"
                            Icon {
                                id: glyph
                                anchors.left: parent.left
                                anchors.leftMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16
                                height: 16
                                path: row.isFolder ? Icons.folder : ""
                                colour: Theme.C_7E8CA0
                            }
                            VText {
                                anchors.left: glyph.right
                                anchors.leftMargin: 8
                                anchors.right: detailText.left
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                text: row.name
                                elide: Text.ElideMiddle
                            }
                            VText {
                                id: detailText
                                anchors.right: parent.right
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                kind: "muted"
                                text: row.detail
                            }
                            MouseArea {
                                id: rowMouse
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: mouse => {
                                    entries.forceActiveFocus()
                                    picker.Click(row.index, mouse.modifiers)
                                }
                                onDoubleClicked: {
                                    if (picker.Activate(row.index))
                                        dialog.accept()
                                }
                            }
                        }
                        VText {
                            objectName: "FileDialogEmptyText"
                            anchors.centerIn: parent
                            visible: entries.count === 0
                            kind: "muted"
                            text: picker.listing ? "Reading the folder…"
                                                 : dialog.fileMode === 3 ? "No folders in this folder." : "Nothing of this type in this folder."
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    visible: dialog.fileMode === 2
                    spacing: 8
                    VText {
                        text: "Name"
                    }
                    VTextField {
                        id: nameField
                        objectName: "fileNameTextField"
                        Layout.fillWidth: true
                        onTextEdited: picker.name = text
                        Keys.onPressed: event => event.accepted = dialog.moveKey(event)
                        Keys.onReturnPressed: dialog.proceed()
                        Keys.onEnterPressed: dialog.proceed()
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    VText {
                        objectName: "FileDialogProblemText"
                        Layout.fillWidth: true
                        kind: "warn"
                        text: picker.problem
                        elide: Text.ElideMiddle
                    }
                    VText {
                        objectName: "FileDialogCountText"
                        visible: dialog.fileMode === 1 && picker.selectedCount > 1
                        kind: "muted"
                        text: picker.selectedCount + " selected"
                    }
                    VComboBox {
                        objectName: "FileDialogTypeBox"
                        visible: dialog.fileMode !== 3 && picker.nameFilters.length > 0
                        Layout.preferredWidth: 260
                        model: picker.nameFilters
                        currentIndex: picker.filterIndex
                        onActivated: index => picker.filterIndex = index
                    }
                }
        }
    }

    footer: DialogButtonBox {
        padding: 14
        topPadding: 0
        alignment: Qt.AlignRight
        background: null
        VButton {
            text: "Cancel"
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.reject()
        }
        VButton {
            kind: "accent"
            text: dialog.acceptLabel
            enabled: picker.canAccept
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: dialog.proceed()
        }
    }
}
