import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// My Stacks: every stored stack as a card with its thumbnail, newest first; all, temporary or saved ones, a search
// over target, filter, subtitle and file name, and the note under them. A click shows the stack.
Item {
    id: view
    required property QtObject library
    signal shown()

    objectName: "MyStacksView"
    implicitHeight: 640

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            VText {
                text: "My Stacks"
                size: 18
                font.weight: Font.Bold
            }
            Item { Layout.fillWidth: true }
            SegToggle {
                objectName: "LibraryFilterAll"
                kind: "seg"
                text: "All"
                checked: view.library.LibraryStackFilter === 0
                onClicked: view.library.SetLibraryStackFilter("all")
            }
            SegToggle {
                objectName: "LibraryFilterTemporary"
                kind: "seg"
                text: "Temporary"
                checked: view.library.LibraryStackFilter === 1
                onClicked: view.library.SetLibraryStackFilter("temporary")
            }
            SegToggle {
                objectName: "LibraryFilterSaved"
                kind: "seg"
                text: "Saved"
                checked: view.library.LibraryStackFilter === 2
                onClicked: view.library.SetLibraryStackFilter("saved")
            }
            VTextField {
                objectName: "LibrarySearchBox"
                Layout.preferredWidth: 220
                placeholderText: "Search"
                text: view.library.LibraryStackSearch
                onTextEdited: view.library.LibraryStackSearch = text
            }
        }
        Muted {
            objectName: "LibraryStacksNoteText"
            Layout.fillWidth: true
            text: view.library.LibraryStacksNote
            size: 12
            wrapMode: Text.Wrap
        }
        GridView {
            id: grid
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            cellWidth: 200
            cellHeight: 186
            model: view.library.LibraryStacks
            ScrollBar.vertical: VScrollBar {}
            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                readonly property string text: modelData.Target
                objectName: "LibraryStackCard"
                width: grid.cellWidth - 10
                height: grid.cellHeight - 10
                radius: 8
                color: hover.containsMouse ? Theme.C_1A2029 : Theme.C_141A23
                border.width: 1
                border.color: Theme.PanelBorderBrush
                ToolTip.visible: hover.containsMouse
                ToolTip.delay: 600
                ToolTip.text: modelData.Tip
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 3
                    PictureItem {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 110
                        fit: true
                        smooth: true
                        image: card.modelData.Thumbnail
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        VText {
                            Layout.fillWidth: true
                            text: card.modelData.Target
                            size: 13
                            elide: Text.ElideRight
                        }
                        Muted {
                            text: card.modelData.Badge
                            size: 10
                        }
                    }
                    Muted {
                        Layout.fillWidth: true
                        text: card.modelData.Subtitle
                        size: 11
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        view.library.ShowStack(card.index)
                        view.shown()
                    }
                }
            }
        }
    }
}
