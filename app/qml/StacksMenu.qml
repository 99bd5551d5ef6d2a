import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The Stacks button's pop-up: the target's stacks (or all of them, with a filter) as a row of frame-set segments
// per session. A segment shows its stack; "✕" removes one, and a saved stack asks inside the pop-up first. What it
// lists, its texts and what is ticked come from the view model; it is read anew each time it opens.
Flyout {
    id: menu
    required property QtObject viewModel
    // What opens the other windows (the Mosaic Stitcher).
    property QtObject controller: null
    readonly property QtObject list: viewModel.StacksList

    function openUnder(button) {
        list.Open()
        parent = button
        x = 0
        y = button.height
        open()
    }

    onClosed: list.Close()

    ColumnLayout {
        // The menu as the window's probe sees it: the pop-up itself is no item of the window.
        objectName: "StacksMenu"
        spacing: 2
        width: Math.min(520, Math.max(380, implicitWidth))

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 6
            Layout.topMargin: 4
            SectionLabel {
                objectName: "StacksMenuHeading"
                Layout.fillWidth: true
                text: menu.list.Heading
            }
            VButton {
                objectName: "StacksMenuMode"
                kind: "tool"
                font.pixelSize: 11
                visible: menu.list.ModeVisible
                text: menu.list.ModeText
                onClicked: menu.list.ToggleMode()
            }
        }
        VTextField {
            objectName: "StacksMenuFilter"
            Layout.fillWidth: true
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            Layout.minimumHeight: 28
            visible: menu.list.FilterVisible
            placeholderText: "Filter by target or filter…"
            text: menu.list.FilterText
            onTextEdited: menu.list.FilterText = text
        }
        Muted {
            visible: text !== ""
            text: menu.list.EmptyText
            Layout.leftMargin: 10
            Layout.bottomMargin: 6
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(460, rows.implicitHeight)
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            ColumnLayout {
                id: rows
                width: menu.width - 24
                spacing: 1
                Repeater {
                    model: menu.list.Rows
                    delegate: ColumnLayout {
                        id: rowItem
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 1
                        Rectangle {
                            visible: rowItem.modelData.HeaderTarget !== ""
                            Layout.fillWidth: true
                            Layout.topMargin: 10
                            Layout.bottomMargin: 3
                            implicitHeight: header.implicitHeight + 12
                            radius: 6
                            color: Theme.C_11151D
                            RowLayout {
                                id: header
                                anchors.fill: parent
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                VText {
                                    Layout.fillWidth: true
                                    text: rowItem.modelData.HeaderTarget
                                    size: 15
                                    font.weight: Font.DemiBold
                                    color: Theme.C_9FC3E6
                                    elide: Text.ElideRight
                                }
                                Muted { text: rowItem.modelData.HeaderCount }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: rowItem.modelData.Indented ? 22 : 10
                            Layout.rightMargin: 6
                            Layout.topMargin: 3
                            Layout.bottomMargin: 3
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.rightMargin: 10
                                spacing: 0
                                VText {
                                    Layout.fillWidth: true
                                    text: rowItem.modelData.Title
                                    size: 13
                                    elide: Text.ElideRight
                                }
                                Muted {
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: rowItem.modelData.Facts
                                    size: 11
                                    elide: Text.ElideRight
                                }
                            }
                            Segment {
                                Row {
                                    spacing: 2
                                    Repeater {
                                        model: rowItem.modelData.Segments
                                        delegate: SegToggle {
                                            required property var modelData
                                            objectName: "StacksMenuSegment"
                                            kind: "seg"
                                            focusPolicy: Qt.NoFocus
                                            font.pixelSize: 11
                                            text: modelData.Text
                                            checked: modelData.Checked
                                            ToolTip.visible: hovered
                                            ToolTip.text: modelData.Tip
                                            onClicked: {
                                                menu.close()
                                                menu.list.ShowItem(modelData.Key)
                                            }
                                        }
                                    }
                                }
                            }
                            VButton {
                                id: removeButton
                                objectName: "StacksMenuRemove"
                                kind: "tool"
                                font.pixelSize: 11
                                text: "✕"
                                ToolTip.visible: hovered && !removeMenu.visible
                                ToolTip.text: "Remove a stack of this row"
                                onClicked: removeMenu.open()
                                Menu {
                                    id: removeMenu
                                    y: removeButton.height
                                    Repeater {
                                        model: rowItem.modelData.Segments
                                        delegate: MenuItem {
                                            required property var modelData
                                            text: modelData.RemoveText
                                            onTriggered: menu.list.AskRemove(modelData.Key)
                                        }
                                    }
                                }
                            }
                        }
                        RowLayout {
                            objectName: "StacksMenuConfirm"
                            visible: rowItem.modelData.Confirm !== ""
                            Layout.fillWidth: true
                            Layout.leftMargin: 10
                            Layout.rightMargin: 6
                            Layout.bottomMargin: 4
                            VText {
                                Layout.fillWidth: true
                                text: rowItem.modelData.Confirm
                                wrapMode: Text.Wrap
                            }
                            VButton {
                                objectName: "StacksMenuDelete"
                                font.pixelSize: 11
                                text: "Delete"
                                onClicked: menu.list.ConfirmDelete()
                            }
                            VButton {
                                objectName: "StacksMenuKeep"
                                font.pixelSize: 11
                                text: "Keep"
                                onClicked: menu.list.KeepFile()
                            }
                        }
                    }
                }
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            visible: menu.list.ColourRows.length > 0
        }
        SectionLabel {
            objectName: "StacksMenuColourHeading"
            Layout.leftMargin: 10
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            visible: menu.list.ColourRows.length > 0
            text: "COLOR PICTURES"
        }
        Repeater {
            id: colourRows
            // A menu entry's own `menu` hides the pop-up's id inside the delegate.
            readonly property QtObject popup: menu
            model: menu.list.ColourRows
            delegate: HintMenuItem {
                required property var modelData
                required property int index
                objectName: "StacksMenuColour"
                Layout.fillWidth: true
                text: modelData.Text
                hint: modelData.Hint
                ToolTip.visible: hovered
                ToolTip.text: modelData.Tooltip
                onClicked: {
                    const popup = colourRows.popup
                    popup.list.MakeColour(index)
                    popup.close()
                }
            }
        }
        VButton {
            objectName: "StacksMenuCompare"
            kind: "menuitem"
            Layout.fillWidth: true
            visible: menu.list.CanCompareSession
            text: "Compare this session's stacks"
            onClicked: {
                menu.close()
                menu.list.CompareSession()
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
            visible: menu.controller !== null
        }
        HintMenuItem {
            objectName: "StacksMenuMosaicItem"
            Layout.fillWidth: true
            visible: menu.controller !== null
            text: "Mosaic Stitcher…"
            hint: "targets or files"
            ToolTip.visible: hovered
            ToolTip.text: "Stitch multiple targets from your session list, stacks, or FITS/XISF files into a seamless "
                          + "wide-field mosaic"
            onClicked: {
                menu.close()
                menu.controller.OpenMosaic()
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
        }
        Muted {
            Layout.fillWidth: true
            Layout.maximumWidth: 500
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 4
            Layout.bottomMargin: 6
            wrapMode: Text.WordWrap
            text: "To make a stack, right-click a session, filter or target in the list on the left. To stack frames "
                + "you picked, select them (Ctrl or Shift) and right-click one."
        }
    }
}
