import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// "Add multiple folders": the folders with frames below one root, with their frame counts, a filter, ticking the
// shown ones, and Add folders. It closes by its buttons and keys only. The list's selection (the rows Space ticks)
// is the picker's; the view code decides the card's keys and asks the list for the keyboard.
ModalCard {
    id: picker
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject model: viewModel.FolderPicker
    signal chooseRoot()

    shown: model.IsVisible
    cardName: "FolderPickerCard"
    cardWidth: 640
    padding: 20

    // The list takes the keyboard: its first row selected when none is, scrolled to and focused; with no rows the
    // filter box takes it. A root still being listed hands the keyboard to the list once it is listed.
    property bool focusWhenListed: false
    function focusList() {
        made = true
        const inside = picker.inside
        if (!inside)
            return
        if (picker.model.IsListing) {
            focusWhenListed = true
            inside.filterBox.forceActiveFocus()
            return
        }
        focusWhenListed = false
        if (picker.model.SelectFirstIfNone()) {
            inside.list.positionViewAtIndex(Math.max(0, picker.model.CurrentIndex), ListView.Contain)
            inside.list.forceActiveFocus(Qt.TabFocusReason)
        } else {
            inside.filterBox.forceActiveFocus()
        }
    }
    Connections {
        target: picker.controller
        function onPickerFocusRequested() { Qt.callLater(picker.focusList) }
    }
    readonly property bool listing: model.IsListing
    onListingChanged: if (!listing && focusWhenListed) Qt.callLater(focusList)
    readonly property Item inside: card.first

    deferred: Component {
        ColumnLayout {
            readonly property Item filterBox: filter
            readonly property Item list: folders
            anchors.fill: parent
            spacing: 12
            VText {
                text: "Add multiple folders"
                size: 15
                font.weight: Font.Bold
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                SectionLabel {
                    Layout.rightMargin: 10
                    text: "ROOT"
                }
                VText {
                    objectName: "FolderPickerRoot"
                    // The width comes from the row alone; a long root loses whole folder names from its middle.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    text: picker.controller.ElidePath(picker.model.RootPath, font, width)
                    ToolTip.visible: rootHover.hovered && picker.model.RootPath !== ""
                    ToolTip.text: picker.model.RootPath
                    HoverHandler { id: rootHover }
                }
                VButton {
                    objectName: "ChooseRootButton"
                    Layout.leftMargin: 8
                    text: "Choose root…"
                    onClicked: picker.chooseRoot()
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                VTextField {
                    id: filter
                    objectName: "FolderPickerFilter"
                    Layout.fillWidth: true
                    Layout.minimumHeight: 30
                    placeholderText: "Filter, e.g. M31  or  2026-09"
                    text: picker.model.Filter
                    onTextEdited: picker.model.Filter = text
                }
                VButton {
                    objectName: "TickShownButton"
                    Layout.leftMargin: 8
                    text: "Tick shown"
                    onClicked: picker.model.SelectShownCommand.Run("all")
                }
                VButton {
                    objectName: "ClearShownButton"
                    Layout.leftMargin: 6
                    text: "Clear shown"
                    onClicked: picker.model.SelectShownCommand.Run("none")
                }
            }
            // The list takes what the card's 560 leave of its height (a layout's own height is its rows').
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: 350
                color: "transparent"
                border.width: 1
                border.color: Theme.C_1B212B
                radius: 6
                ListView {
                    id: folders
                    objectName: "FolderPickerList"
                    anchors.fill: parent
                    anchors.margins: 1
                    clip: true
                    activeFocusOnTab: true
                    keyNavigationEnabled: false
                    currentIndex: picker.model.CurrentIndex
                    model: picker.model.Folders
                    ScrollBar.vertical: VScrollBar {}
                    // Up and Down move the row the keyboard is on; Shift extends the selection.
                    Keys.onUpPressed: event => {
                        picker.model.MoveCurrent(-1, (event.modifiers & Qt.ShiftModifier) !== 0)
                        positionViewAtIndex(picker.model.CurrentIndex, ListView.Contain)
                    }
                    Keys.onDownPressed: event => {
                        picker.model.MoveCurrent(1, (event.modifiers & Qt.ShiftModifier) !== 0)
                        positionViewAtIndex(picker.model.CurrentIndex, ListView.Contain)
                    }
                    delegate: Rectangle {
                        id: folderRow
                        required property var item
                        required property int index
                        objectName: "FolderPickerRow"
                        // What scripts read: the path below the root, the tick and the full path.
                        readonly property string text: item.RelativePath
                        readonly property bool checked: item.IsChecked
                        readonly property string path: item.FullPath
                        width: folders.width
                        implicitHeight: Math.max(28, rowLine.implicitHeight + 4)
                        color: item.IsSelected ? Theme.C_1E2A3C : rowHover.hovered ? Theme.C_151C27 : "transparent"
                        border.width: folders.activeFocus && index === folders.currentIndex ? 1 : 0
                        border.color: Theme.AccentBrush
                        HoverHandler { id: rowHover }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: mouse => {
                                picker.model.ClickRow(folderRow.index, mouse.modifiers)
                                folders.forceActiveFocus(Qt.MouseFocusReason)
                            }
                        }
                        RowLayout {
                            id: rowLine
                            anchors.fill: parent
                            spacing: 0
                            VCheckBox {
                                Layout.leftMargin: 8
                                focusPolicy: Qt.NoFocus
                                checked: folderRow.item.IsChecked
                                onToggled: folderRow.item.IsChecked = checked
                            }
                            VText {
                                Layout.fillWidth: true
                                Layout.leftMargin: 8
                                text: folderRow.item.RelativePath
                                elide: Text.ElideRight
                                ToolTip.visible: folderHover.hovered
                                ToolTip.text: folderRow.item.FullPath
                                HoverHandler { id: folderHover }
                            }
                            Muted {
                                Layout.leftMargin: 12
                                Layout.rightMargin: 4
                                text: folderRow.item.FrameLabel
                            }
                        }
                    }
                }
                Muted {
                    objectName: "FolderPickerMessage"
                    anchors.fill: parent
                    anchors.margins: 20
                    visible: picker.model.Message !== ""
                    text: picker.model.Message
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Muted {
                        objectName: "FolderPickerSummary"
                        text: picker.model.SelectionSummary
                        size: 13
                    }
                    Muted { text: "↑/↓ move · Shift extends · Space ticks · Enter adds · Esc closes" }
                }
                VButton {
                    objectName: "FolderPickerCancelButton"
                    text: "Cancel"
                    onClicked: picker.model.CancelCommand.Run()
                }
                VButton {
                    objectName: "FolderPickerAddButton"
                    Layout.leftMargin: 8
                    kind: "accent"
                    text: "Add folders"
                    enabled: picker.model.HasSelection
                    onClicked: picker.model.AcceptCommand.Run()
                }
            }
        }
    }
}
