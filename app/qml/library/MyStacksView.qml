import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// My Stacks: every stored stack as a card with its thumbnail, newest first; all, temporary or saved ones, a search
// over target, filter, subtitle and file name, and the note beside the title. A click shows the stack; a right
// click opens the card's menu (show it, open it in the editor, show its folder).
Item {
    id: view
    required property QtObject library
    signal shown()
    // A card's menu asked for: the menu and the point in the window.
    signal menu(var model, point at)

    objectName: "MyStacksView"
    implicitHeight: 640

    // A card's stack shown (its click or its menu's "Show"): the view gives way to it.
    Component.onCompleted: library.StackShown.connect(view.shown)

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 14
        anchors.bottomMargin: 10
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 14
            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                Layout.maximumWidth: Math.max(200, view.width - 580)
                spacing: 1
                VText {
                    text: "My Stacks"
                    size: 17
                    font.weight: Font.DemiBold
                }
                Muted {
                    objectName: "LibraryStacksNoteText"
                    Layout.fillWidth: true
                    text: view.library.LibraryStacksNote
                    size: 11.5
                    elide: Text.ElideRight
                }
            }
            Rectangle {
                objectName: "LibraryFilterSegment"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: filters.implicitWidth + 2
                implicitHeight: filters.implicitHeight + 2
                radius: 7
                color: Theme.C_0C1017
                border.width: 1
                border.color: Theme.PanelBorderBrush
                RowLayout {
                    id: filters
                    x: 1
                    y: 1
                    spacing: 1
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
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "Stacks in the app's temporary folder: the newest are kept between runs, older ones are tidied away"
                    }
                    SegToggle {
                        objectName: "LibraryFilterSaved"
                        kind: "seg"
                        text: "Saved"
                        checked: view.library.LibraryStackFilter === 2
                        onClicked: view.library.SetLibraryStackFilter("saved")
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "Stacks kept in a Stacks folder next to their frames"
                    }
                }
            }
            Item { Layout.fillWidth: true }
            VTextField {
                objectName: "LibrarySearchBox"
                Layout.preferredWidth: 240
                Layout.minimumHeight: 28
                Layout.alignment: Qt.AlignVCenter
                placeholderText: "Search target, filter, night…"
                font.pixelSize: 12
                text: view.library.LibraryStackSearch
                onTextEdited: view.library.LibraryStackSearch = text
            }
        }
        GridView {
            id: grid
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            cellWidth: 212
            cellHeight: 196
            model: view.library.LibraryStacks
            ScrollBar.vertical: VScrollBar {}
            delegate: Rectangle {
                id: card
                required property var modelData
                required property int index
                readonly property string text: modelData.Target
                objectName: "LibraryStackCard"
                width: 200
                height: grid.cellHeight - 12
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
                    spacing: 4
                    // The picture, its badge over its corner, or what is said while there is none.
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 124
                        radius: 6
                        color: Theme.C_07090D
                        clip: true
                        PictureItem {
                            anchors.fill: parent
                            fit: true
                            smooth: true
                            image: card.modelData.Thumbnail
                        }
                        Muted {
                            objectName: "LibraryStackPreviewText"
                            anchors.centerIn: parent
                            visible: !card.modelData.HasThumbnail
                            text: card.modelData.PreviewText
                            size: 11
                        }
                        Rectangle {
                            objectName: "LibraryStackBadge"
                            anchors.right: parent.right
                            anchors.top: parent.top
                            anchors.margins: 6
                            radius: 4
                            color: Theme.C_0C1017
                            opacity: 0.9
                            implicitWidth: badge.implicitWidth + 10
                            implicitHeight: badge.implicitHeight + 4
                            VText {
                                id: badge
                                anchors.centerIn: parent
                                text: card.modelData.Badge
                                size: 10
                                color: Theme.C_C9D3DD
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        Rectangle {
                            objectName: "LibraryStackSwatch"
                            visible: card.modelData.HasFilterColour
                            Layout.alignment: Qt.AlignVCenter
                            implicitWidth: 4
                            implicitHeight: 12
                            radius: 2
                            color: card.modelData.FilterColour
                        }
                        Text {
                            objectName: "LibraryStackName"
                            Layout.fillWidth: true
                            Layout.maximumWidth: 176
                            textFormat: Text.StyledText
                            elide: Text.ElideRight
                            font.pixelSize: 12
                            color: Theme.TextPrimaryBrush
                            // The target in bold, then the filter in its own colour.
                            text: "<b>" + view.escaped(card.modelData.Target) + "</b>" +
                                  (card.modelData.Filter !== ""
                                   ? " <font color=\"" + (card.modelData.HasFilterColour ? card.modelData.FilterColour
                                                                                        : Theme.C_AEB8C4) + "\">" +
                                     view.escaped(card.modelData.Filter) + "</font>"
                                   : "")
                        }
                    }
                    Muted {
                        Layout.fillWidth: true
                        text: card.modelData.Subtitle
                        size: 10.5
                        elide: Text.ElideRight
                    }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: mouse => {
                        if (mouse.button === Qt.RightButton) {
                            const model = view.library.StackMenu(card.index)
                            if (model)
                                view.menu(model, card.mapToItem(null, 0, card.height))
                        } else {
                            view.library.ShowStack(card.index)
                        }
                    }
                }
            }
        }
    }

    // A text shown as itself inside styled text.
    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
