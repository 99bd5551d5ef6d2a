import QtQuick
import QtQuick.Controls
import Veldrin

// One tile of the contact sheet, 196 wide with a margin of 3: the filter strip, the thumbnail with the filter chip
// ("rendering…" while it is to come), the star profile, the name, the numbers and the verdict line, ringed in the
// verdict's colour. An unreadable frame shows its verdict without a picture.
Item {
    id: tile
    objectName: "SheetTile"
    // The frame shown; null for an empty place at the end of the last line.
    required property QtObject row
    required property QtObject controller
    signal pressedTile()
    signal menuAsked(point at)
    // The frame the tile shows, for whoever reads the window's items.
    readonly property string path: row ? row.FullPath : ""
    // What a picture shows once its row is gone.
    readonly property var emptyPicture: tile.controller.EmptyPicture()

    width: 202
    height: card.height + 6

    Rectangle {
        id: card
        x: 3
        y: 3
        width: 196
        height: strip.height + picture.height + caption.height + caption.anchors.topMargin + 8
        radius: 8
        color: tile.row && tile.row.IsSelected ? Theme.C_1E2A3C : hover.hovered ? Theme.C_151C27 : Theme.C_0E131B
        border.width: tile.row && tile.row.IsSelected ? 2 : 1.5
        border.color: !tile.row ? "transparent" : tile.row.IsSelected ? Theme.AccentBrush
            : tile.controller.Colour(tile.row.VerdictForeground)
        clip: true
        HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }

        Rectangle {
            id: strip
            y: 1.5
            x: 1.5
            width: parent.width - 3
            height: tile.row && tile.row.HasFilterColour ? 4 : 0
            visible: height > 0
            color: tile.row && tile.row.HasFilterColour ? tile.controller.Colour(tile.row.FilterBrush) : "transparent"
        }
        Rectangle {
            id: picture
            x: 1.5
            y: strip.y + strip.height
            width: parent.width - 3
            height: 128
            color: Theme.C_07090D
            clip: true
            PictureItem {
                anchors.fill: parent
                fill: true
                image: tile.row ? tile.row.Thumbnail : emptyPicture
            }
            Rectangle {
                visible: tile.row ? tile.row.HasFilterColour : false
                x: 6
                y: 6
                width: chip.implicitWidth + 12
                height: chip.implicitHeight + 2
                radius: 8
                color: Theme.C_CC0E131B
                border.width: 1
                border.color: tile.row && tile.row.HasFilterColour ? tile.controller.Colour(tile.row.FilterBrush) : "transparent"
                Text {
                    id: chip
                    anchors.centerIn: parent
                    text: tile.row ? tile.row.FilterText : ""
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: tile.row && tile.row.HasFilterColour ? tile.controller.Colour(tile.row.FilterBrush) : "transparent"
                }
            }
            Muted {
                anchors.centerIn: parent
                visible: tile.row ? tile.row.ThumbnailPending : false
                text: "rendering…"
                working: visible
            }
        }
        Column {
            id: caption
            anchors.top: picture.bottom
            anchors.topMargin: 6
            x: 9
            width: parent.width - 18
            spacing: 6
            Rectangle {
                width: 60
                height: 60
                radius: 6
                color: Theme.C_07090D
                border.width: 1
                border.color: Theme.C_1B212B
                clip: true
                HoverHandler { id: profileHover }
                ToolTip.visible: profileHover.hovered
                ToolTip.delay: 500
                ToolTip.text: tile.row ? tile.row.ProfileTip : ""
                PictureItem {
                    anchors.fill: parent
                    anchors.margins: 1
                    visible: tile.row ? tile.row.HasProfile : false
                    image: tile.row && tile.row.HasProfile ? tile.row.Profile : emptyPicture
                }
                ProgressBar {
                    anchors.centerIn: parent
                    width: 40
                    height: 4
                    padding: 0
                    indeterminate: Motion.enabled
                    visible: tile.row ? tile.row.ProfilePending : false
                }
                Muted {
                    anchors.centerIn: parent
                    text: "-"
                    visible: tile.row ? tile.row.ShowNoProfile : false
                }
            }
            Column {
                width: parent.width
                spacing: 2
                Text {
                    width: parent.width
                    text: tile.row ? tile.row.ShortName : ""
                    font.pixelSize: 12
                    color: Theme.TextPrimaryBrush
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: tile.row ? tile.row.TileStats : ""
                    font.pixelSize: 11
                    color: Theme.C_8B949E
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    textFormat: Text.StyledText
                    text: !tile.row ? "" : "<font color='" + tile.controller.Colour(tile.row.VerdictForeground) + "'>● "
                        + tile.row.VerdictText + "</font>&nbsp;&nbsp;<font color='" + Theme.WarnBrush + "'>"
                        + tile.row.ReasonTagText + "</font>"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    HoverHandler { id: verdictHover }
                    ToolTip.visible: verdictHover.hovered && tile.row !== null && tile.row.ReasonsTip !== undefined
                    ToolTip.delay: 500
                    ToolTip.text: tile.row ? String(tile.row.ReasonsTip ?? "") : ""
                }
            }
        }
    }

    MouseArea {
        anchors.fill: card
        anchors.margins: -3
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            if (!tile.row)
                return
            if (mouse.button === Qt.LeftButton) {
                tile.controller.ClickRow(tile.controller.IndexOfRow(tile.row), 0)
                tile.pressedTile()
            }
        }
        onClicked: mouse => {
            if (tile.row && mouse.button === Qt.RightButton)
                tile.menuAsked(mapToItem(null, mouse.x, mouse.y))
        }
        onDoubleClicked: mouse => {
            if (tile.row && mouse.button === Qt.LeftButton)
                tile.controller.OpenSelectedRow()
        }
    }
}
