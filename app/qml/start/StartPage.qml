import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The start page over the content column while it has nothing else to show: the way to a folder, the three start
// tiles, the gallery of projects or recent stacks, and the recent folders. It lies on its own opaque background
// over a star field.
Rectangle {
    id: page
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject start: viewModel.Start
    signal browse()
    // The "Open in the editor" tile: the window asks for the picture file.
    signal createEdit()
    signal recentPicked(int index)
    signal menu(var model, point at)

    objectName: "StartPage"
    color: Theme.AppBgBrush
    visible: start.ShowEmptyPlaceholder

    // Presses on the page reach nothing behind it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = false
    }

    StarField {
        objectName: "StartStarField"
        anchors.fill: parent
        nightVision: Theme.Night
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: VScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(960, scroller.width - 56)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 18

            // The intro row.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 760
                Layout.fillWidth: true
                spacing: 16
                Rectangle {
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: 52
                    implicitHeight: 52
                    radius: 26
                    color: Theme.C_141A23
                    border.color: Theme.C_222A36
                    border.width: 1
                    Icon {
                        anchors.centerIn: parent
                        width: 26
                        height: 26
                        path: Icons.folder
                        colour: Theme.AccentBrush
                        strokeWidth: 1.4
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 3
                    VText {
                        text: "Open a folder of frames"
                        size: 17
                        font.weight: Font.DemiBold
                    }
                    VText {
                        Layout.fillWidth: true
                        text: "Veldrin scores every light frame on its pixels and shows you which to keep. Frames are never deleted; moving them is always your choice."
                        wrapMode: Text.Wrap
                        color: Theme.C_9AA6B4
                        size: 12
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 17
                    }
                }
                VButton {
                    objectName: "StartChooseFolderButton"
                    Layout.alignment: Qt.AlignVCenter
                    Layout.minimumWidth: 160
                    kind: "accent"
                    text: "Choose a folder…"
                    ToolTip.visible: hovered
                    ToolTip.text: "Choose a folder (Ctrl+O)"
                    onClicked: page.browse()
                }
            }

            // The start tiles: the colour-picture and mosaic windows, and a picture file opened in the editor.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 760
                Layout.fillWidth: true
                spacing: 0
                Repeater {
                    model: [
                        { name: "StartColourTile", title: "Color picture from stacks", subtitle: "Stack files from anywhere",
                          tip: "LRGB, RGB, HOO or SHO from stack files: FITS, XISF or TIFF, made here or in APP, PixInsight or Siril" },
                        { name: "StartMosaicTile", title: "Mosaic", subtitle: "Panels from files",
                          tip: "Mosaic Stitcher: stack files or pictures as panels of one wide field" },
                        { name: "StartEditTile", title: "Open in the editor", subtitle: "A stack or linear picture",
                          tip: "A FITS, XISF or TIFF file straight in the editor" }
                    ]
                    StartTile {
                        required property var modelData
                        // Three equal cells: each grows from the same preferred width.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.leftMargin: 5
                        Layout.rightMargin: 5
                        name: modelData.name
                        title: modelData.title
                        subtitle: modelData.subtitle
                        tip: modelData.tip
                        onActivated: {
                            if (modelData.name === "StartColourTile")
                                page.controller.OpenCombine([])
                            else if (modelData.name === "StartMosaicTile")
                                page.controller.OpenMosaic()
                            else
                                page.createEdit()
                        }
                    }
                }
            }

            StartGallery {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 940
                Layout.fillWidth: true
                start: page.start
                controller: page.controller
                rail: page.viewModel ? page.viewModel.Rail : null
                projects: page.viewModel ? page.viewModel.Projects : null
                onMenu: (model, at) => page.menu(model, at)
            }

            // The recent folders: a click scans one at once.
            ColumnLayout {
                objectName: "RecentFoldersBlock"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 920
                Layout.fillWidth: true
                visible: page.start.HasRecentFolders
                spacing: 10
                RowLayout {
                    Layout.leftMargin: 4
                    spacing: 8
                    SectionLabel {
                        Layout.alignment: Qt.AlignVCenter
                        text: "RECENT FOLDERS"
                    }
                    Muted {
                        Layout.alignment: Qt.AlignVCenter
                        text: "Click a location to scan it right away"
                    }
                }
                Flow {
                    id: recentFlow
                    Layout.fillWidth: true
                    spacing: 10
                    // Centred: the rows are laid out in the width their buttons take.
                    readonly property int perRow: Math.max(1, Math.floor((width + spacing) / (290 + spacing)))
                    leftPadding: Math.max(0, (width - (Math.min(perRow, recentRepeater.count) * (290 + spacing) - spacing)) / 2)
                    Repeater {
                        id: recentRepeater
                        model: page.start.RecentFolders
                        RecentFolderButton {
                            required property var modelData
                            required property int index
                            entry: modelData
                            controller: page.controller
                            onClicked: page.recentPicked(index)
                        }
                    }
                }
            }
        }
    }
}
