import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Projects: every saved editor project as a card. A click on its picture opens it in the editor; a right click
// anywhere on it opens its menu. The cards and what they do are the projects panel's.
Item {
    id: view
    required property QtObject projects
    // A card's menu asked for: the menu and the point in the window.
    signal menu(var model, point at)

    objectName: "ProjectsView"

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 14
        anchors.bottomMargin: 10
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 1
                Text {
                    text: "Projects"
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 17
                    font.weight: 600
                }
                Muted {
                    objectName: "ProjectsRootText"
                    Layout.fillWidth: true
                    text: view.projects.ProjectsRoot
                    size: 11.5
                    elide: Text.ElideRight
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: 8
                VButton {
                    objectName: "ProjectsOpenFolderButton"
                    text: "Open the folder"
                    onClicked: view.projects.OpenRoot()
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "The folder the projects are kept in"
                }
                VButton {
                    objectName: "ProjectsRefreshButton"
                    text: "Refresh"
                    onClicked: view.projects.RefreshLibraryProjectsAsync()
                }
            }
        }

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            contentWidth: availableWidth
            clip: true

            Column {
                width: scroll.availableWidth
                spacing: 10
                Muted {
                    objectName: "ProjectsEmptyText"
                    visible: view.projects.HasNoLibraryProjects
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 460)
                    topPadding: 30
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    size: 12.5
                    text: "No projects yet. In the editor, Save as project… keeps a picture here (without its stars, the stars, its stacks and its settings), to open again and work on later."
                }
                Flow {
                    width: parent.width
                    visible: view.projects.HasLibraryProjects
                    spacing: 12
                    Repeater {
                        model: view.projects.LibraryProjects
                        Rectangle {
                            id: card
                            required property QtObject item
                            required property int index
                            objectName: "LibraryProjectCard"
                            // What the probe reads: the project's name.
                            readonly property string text: item ? item.Name : ""
                            width: 260
                            height: picture.height + lines.implicitHeight + 16
                            radius: 8
                            color: Theme.C_11151D
                            border.width: 1
                            border.color: Theme.C_222A36
                            clip: true
                            HoverHandler { id: cardHover }
                            ToolTip.visible: cardHover.hovered && card.item !== null && card.item.Tip.length > 0
                            ToolTip.delay: 600
                            ToolTip.text: card.item ? card.item.Tip : ""
                            MouseArea {
                                // Over the card and taking right presses alone: the card's own click never sees them.
                                anchors.fill: parent
                                z: 1
                                acceptedButtons: Qt.RightButton
                                onClicked: {
                                    const model = view.projects.LibraryMenu(card.index)
                                    if (model)
                                        view.menu(model, card.mapToItem(null, 0, card.height))
                                }
                            }
                            Button {
                                id: picture
                                objectName: "LibraryProjectPicture"
                                x: 1
                                y: 1
                                width: parent.width - 2
                                height: 160
                                padding: 0
                                hoverEnabled: true
                                HoverHandler { cursorShape: Qt.PointingHandCursor }
                                onClicked: if (card.item) view.projects.OpenProjectCard(card.item.Folder, card.item.Name)
                                background: Rectangle { color: Theme.C_07090D; radius: 7 }
                                contentItem: Item {
                                    clip: true
                                    Image {
                                        anchors.fill: parent
                                        fillMode: Image.PreserveAspectCrop
                                        source: card.item ? card.item.Thumbnail : ""
                                        sourceSize.width: 480
                                        asynchronous: true
                                        visible: source != ""
                                        smooth: true
                                    }
                                    Rectangle {
                                        anchors.top: parent.top
                                        anchors.right: parent.right
                                        anchors.margins: 6
                                        visible: badge.text.length > 0
                                        width: badge.implicitWidth + 12
                                        height: badge.implicitHeight + 2
                                        radius: 5
                                        color: Theme.C_E60E131B
                                        border.width: 1
                                        border.color: Theme.C_2A3340
                                        Text {
                                            id: badge
                                            anchors.centerIn: parent
                                            text: card.item ? card.item.Badge : ""
                                            color: Theme.C_C9D3DD
                                            font.pointSize: 0.75 * 9.5
                                            font.weight: 600
                                        }
                                    }
                                }
                            }
                            Column {
                                id: lines
                                anchors.top: picture.bottom
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                anchors.topMargin: 7
                                spacing: 1
                                Text {
                                    width: parent.width
                                    text: card.text
                                    color: Theme.TextPrimaryBrush
                                    font.pointSize: 0.75 * 12.5
                                    font.weight: 600
                                    elide: Text.ElideRight
                                }
                                Muted {
                                    width: parent.width
                                    text: card.item ? card.item.SavedText : ""
                                    size: 10.5
                                    elide: Text.ElideRight
                                }
                                Muted {
                                    width: parent.width
                                    text: card.item ? card.item.SizeText : ""
                                    size: 10.5
                                    elide: Text.ElideRight
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
