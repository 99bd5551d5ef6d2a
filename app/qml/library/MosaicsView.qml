import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Mosaics: every stitched mosaic as a card (a click stitches it again in the Mosaic Stitcher; its menu opens its
// panels or forgets it), and the saved projects that are mosaics. The cards and their texts are the view model's.
Item {
    id: view
    required property QtObject mosaics
    required property QtObject actions
    // The saved projects; the mosaic ones are listed under the stitched mosaics.
    required property QtObject projects
    // A card's menu asked for: the menu and the point in the window.
    signal menu(var model, point at)

    objectName: "MosaicsView"

    // The shell shared by the cards: a tile with its picture area, badge and lines.
    component MosaicTile: Button {
        id: tile
        required property var card
        property string badgeText
        property bool warnBadge: false
        property string firstLine
        property string secondLine
        property string placeholder: ""
        // A project's card shows its preview file instead of a decoded thumbnail.
        property bool isProject: false
        property string pictureSource: ""
        width: 240
        height: picture.height + lines.implicitHeight + 14
        padding: 0
        hoverEnabled: true
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: 8
            color: Theme.C_11151D
            border.width: 1
            border.color: tile.hovered ? Theme.C_2A3340 : Theme.C_222A36
        }
        contentItem: Item {
            clip: true
            Rectangle {
                id: picture
                width: parent.width
                height: 150
                radius: 8
                color: Theme.C_07090D
                clip: true
                // A mosaic's decoded thumbnail; a project's preview is a file, shown below.
                Loader {
                    anchors.fill: parent
                    anchors.margins: 1
                    active: !tile.isProject
                    sourceComponent: PictureItem {
                        fit: true
                        smooth: true
                        image: tile.card.Thumbnail
                        visible: tile.card.HasThumbnail === true
                    }
                }
                Image {
                    anchors.fill: parent
                    anchors.margins: 1
                    fillMode: Image.PreserveAspectFit
                    source: tile.pictureSource
                    sourceSize.width: 480
                    asynchronous: true
                    visible: tile.pictureSource !== ""
                }
                Muted {
                    anchors.centerIn: parent
                    visible: tile.placeholder.length > 0 && tile.card.HasThumbnail !== true
                    text: tile.placeholder
                    size: 11
                }
                Rectangle {
                    anchors.top: parent.top
                    anchors.right: parent.right
                    anchors.margins: 6
                    width: badge.implicitWidth + 12
                    height: badge.implicitHeight + 2
                    radius: 5
                    color: Theme.C_E60E131B
                    border.width: 1
                    border.color: Theme.C_2A3340
                    Text {
                        id: badge
                        objectName: "MosaicCardBadge"
                        anchors.centerIn: parent
                        text: tile.badgeText
                        color: tile.warnBadge ? Theme.WarnBrush : Theme.C_C9D3DD
                        font.pointSize: 0.75 * 9.5
                        font.weight: 600
                    }
                }
            }
            Column {
                id: lines
                anchors.top: picture.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                anchors.topMargin: 6
                spacing: 1
                Text {
                    width: parent.width
                    text: tile.firstLine
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 12
                    font.weight: 600
                    elide: Text.ElideRight
                }
                Muted {
                    width: parent.width
                    text: tile.secondLine
                    size: 10.5
                    elide: Text.ElideRight
                }
            }
        }
        ToolTip.visible: hovered && tile.card.Tip !== undefined && tile.card.Tip.length > 0
        ToolTip.delay: 600
        ToolTip.text: tile.card.Tip !== undefined ? tile.card.Tip : ""
    }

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
                    text: "Mosaics"
                    color: Theme.TextPrimaryBrush
                    font.pixelSize: 17
                    font.weight: 600
                }
                Muted {
                    Layout.fillWidth: true
                    text: "Every mosaic you stitch is remembered here: click one to open it in the Mosaic Stitcher and stitch it again."
                    size: 11.5
                    wrapMode: Text.WordWrap
                }
            }
            VButton {
                objectName: "NewMosaicButton"
                Layout.alignment: Qt.AlignVCenter
                Layout.minimumWidth: 130
                kind: "accent"
                text: "New mosaic…"
                onClicked: view.actions.NewMosaic()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: "Open the Mosaic Stitcher with no panels"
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
                    objectName: "MosaicsEmptyText"
                    visible: view.mosaics.HasNoMosaics && !view.projects.HasMosaicProjects
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 460)
                    topPadding: 30
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    size: 12.5
                    text: "No mosaics yet. Stitch one with New mosaic…, or from Create at the top left; it is listed here when it is done."
                }
                SectionLabel {
                    objectName: "MosaicsStitchedHeading"
                    visible: view.mosaics.HasMosaicCards
                    text: "STITCHED"
                }
                Flow {
                    width: parent.width
                    visible: view.mosaics.HasMosaicCards
                    spacing: 12
                    Repeater {
                        model: view.mosaics.MosaicCards
                        MosaicTile {
                            id: mosaicCard
                            required property var modelData
                            required property int index
                            objectName: "MosaicCard"
                            card: modelData
                            text: modelData.Title
                            badgeText: modelData.Badge
                            warnBadge: modelData.HasMissing
                            firstLine: modelData.Title
                            secondLine: modelData.Subtitle
                            placeholder: "No preview"
                            onClicked: view.actions.OpenMosaicCard(index)
                            TapHandler {
                                acceptedButtons: Qt.RightButton
                                onTapped: (point) => view.menu(view.actions.MosaicMenu(mosaicCard.index),
                                                               mosaicCard.mapToItem(null, 0, mosaicCard.height))
                            }
                        }
                    }
                }
                SectionLabel {
                    objectName: "MosaicsProjectsHeading"
                    visible: view.projects.HasMosaicProjects
                    topPadding: 10
                    text: "SAVED AS PROJECTS"
                }
                Flow {
                    width: parent.width
                    visible: view.projects.HasMosaicProjects
                    spacing: 12
                    Repeater {
                        model: view.projects.MosaicProjects
                        MosaicTile {
                            required property QtObject item
                            objectName: "MosaicProjectCard"
                            isProject: true
                            card: item
                            text: item ? item.Name : ""
                            badgeText: "Project"
                            firstLine: item ? item.Name : ""
                            secondLine: item ? item.SavedText : ""
                            pictureSource: item ? item.Thumbnail : ""
                            onClicked: if (item) view.projects.OpenProjectCard(item.Folder, item.Name)
                        }
                    }
                }
            }
        }
    }
}
