import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Every project as a card: its preview, kind, name, title, when it was saved and its size; open it in the editor,
// give a mosaic's panels back to the stitcher, or show its folder. F5 lists the projects again.
Window {
    id: projectsWindow
    objectName: "ProjectsWindow"
    required property QtObject model
    property real uiScale: 1

    title: "Veldrin \u00b7 Projects"
    width: 1080
    height: 760
    minimumWidth: 620
    minimumHeight: 420
    color: Theme.AppBgBrush
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.toolTipBase: Theme.PanelBgBrush
    palette.toolTipText: Theme.TextPrimaryBrush

    Shortcut { sequence: "F5"; onActivated: projectsWindow.model.RefreshAsync() }

    Item {
        objectName: "ProjectsScaler"
        width: parent.width / scale
        height: parent.height / scale
        transformOrigin: Item.TopLeft
        scale: projectsWindow.uiScale > 0 ? projectsWindow.uiScale : 1

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 18
                spacing: 10
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    VText { text: "Projects"; size: 16; font.weight: Font.DemiBold }
                    VText {
                        objectName: "ProjectsRootText"
                        kind: "muted"
                        size: 12
                        text: projectsWindow.model.RootText
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
                VButton {
                    objectName: "OpenProjectsFolderButton"
                    text: "Open the folder"
                    ToolTip.visible: hovered
                    ToolTip.text: "The folder the projects are kept in"
                    onClicked: projectsWindow.model.OpenRoot()
                }
                VButton {
                    objectName: "RefreshProjectsButton"
                    text: "Refresh"
                    onClicked: projectsWindow.model.RefreshAsync()
                }
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true
                Item {
                    width: parent.width
                    implicitHeight: Math.max(empty.implicitHeight, cards.implicitHeight) + 36
                    VText {
                        id: empty
                        objectName: "ProjectsEmptyText"
                        kind: "muted"
                        size: 13
                        visible: projectsWindow.model.EmptyTextVisible
                        text: projectsWindow.model.EmptyText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        width: Math.min(460, parent.width - 36)
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 40
                    }
                    Flow {
                        id: cards
                        x: 18
                        width: parent.width - 36
                        spacing: 14
                        Repeater {
                            model: projectsWindow.model.Cards
                            delegate: Rectangle {
                                id: card
                                objectName: "ProjectCardItem"
                                required property QtObject item
                                required property int index
                                readonly property string text: item ? item.Name : ""
                                readonly property string path: item ? item.Folder : ""
                                width: 300
                                implicitHeight: column.implicitHeight + 2
                                radius: 8
                                color: Theme.C_11151D
                                border.color: Theme.C_222A36
                                border.width: 1
                                HoverHandler { id: cardHover }
                                ToolTip.visible: cardHover.hovered && card.item !== null && card.item.Tip !== ""
                                ToolTip.text: card.item ? card.item.Tip : ""
                                ColumnLayout {
                                    id: column
                                    x: 1
                                    y: 1
                                    width: parent.width - 2
                                    spacing: 4
                                    Rectangle {
                                        Layout.fillWidth: true
                                        implicitHeight: 180
                                        color: Theme.C_07090D
                                        clip: true
                                        Image {
                                            anchors.fill: parent
                                            fillMode: Image.PreserveAspectCrop
                                            source: card.item ? card.item.Thumbnail : ""
                                            sourceSize.width: 480
                                            asynchronous: true
                                            visible: source != ""
                                        }
                                        MouseArea {
                                            anchors.fill: parent
                                            cursorShape: Qt.PointingHandCursor
                                            onClicked: projectsWindow.model.Open(card.index)
                                        }
                                        VText {
                                            anchors.top: parent.top
                                            anchors.right: parent.right
                                            anchors.margins: 8
                                            size: 10
                                            font.weight: Font.DemiBold
                                            text: card.item ? card.item.Badge : ""
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        Layout.leftMargin: 10
                                        Layout.rightMargin: 10
                                        Layout.bottomMargin: 10
                                        spacing: 2
                                        VText {
                                            size: 13
                                            font.weight: Font.DemiBold
                                            text: card.text
                                            elide: Text.ElideRight
                                            Layout.fillWidth: true
                                        }
                                        VText { kind: "muted"; size: 11; text: card.item ? card.item.Subtitle : ""; elide: Text.ElideRight; Layout.fillWidth: true }
                                        VText { kind: "muted"; size: 11; text: card.item ? card.item.SavedText : ""; visible: text !== ""; Layout.fillWidth: true }
                                        VText { kind: "muted"; size: 11; text: card.item ? card.item.SizeText : ""; Layout.fillWidth: true }
                                        RowLayout {
                                            spacing: 8
                                            Layout.topMargin: 6
                                            VButton {
                                                objectName: "ProjectOpenButton"
                                                kind: "accent"
                                                text: "Open"
                                                size: 12
                                                ToolTip.visible: hovered
                                                ToolTip.text: "Open in the editor, as it was saved"
                                                onClicked: projectsWindow.model.Open(card.index)
                                            }
                                            VButton {
                                                objectName: "ProjectStitchButton"
                                                text: "Stitch again"
                                                size: 12
                                                visible: card.item ? card.item.IsMosaic : false
                                                ToolTip.visible: hovered
                                                ToolTip.text: "Open the project's panels in the Mosaic Stitcher"
                                                onClicked: projectsWindow.model.Stitch(card.index)
                                            }
                                            VButton {
                                                objectName: "ProjectShowFolderButton"
                                                text: "Show folder"
                                                size: 12
                                                ToolTip.visible: hovered
                                                ToolTip.text: card.path
                                                onClicked: projectsWindow.model.ShowFolder(card.index)
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 30
                color: Theme.PanelBgBrush
                Rectangle { width: parent.width; height: 1; color: Theme.C_1B212B }
                VText {
                    objectName: "ProjectsStatusText"
                    kind: "muted"
                    size: 12
                    text: projectsWindow.model.StatusText
                    anchors.verticalCenter: parent.verticalCenter
                    x: 18
                }
            }
        }
    }
}
