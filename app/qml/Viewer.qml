import QtQuick
import QtQuick.Shapes
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The frame viewer: the selected frame fitted into a dark rounded panel, its tool bar over the top left corner,
// the star marks' legend and the Stars menu floating over its bottom left corner.
Rectangle {
    id: viewport
    objectName: "HeroViewport"
    required property QtObject viewModel
    required property QtObject controller

    // A stack's name boxed beside the split divider, in its accent, 10 from it; left out where it would not fit
    // between the divider and the edge.
    component SplitLabel: Rectangle {
        id: splitLabel
        required property string label
        required property color accent
        required property bool leftSide
        required property real dividerX
        required property real roomWidth
        // Below the tool bar, whose buttons wrap onto more lines in a narrow viewer.
        required property real labelY
        readonly property real textWidth: labelText.implicitWidth
        readonly property real edge: leftSide ? dividerX - 10 - textWidth - 16 : dividerX + 10
        visible: label !== "" && edge >= 4 && edge + textWidth + 16 <= roomWidth - 4
        x: edge
        y: labelY
        width: textWidth + 16
        height: labelText.implicitHeight + 8
        radius: 8
        color: Theme.C_E60E131B
        border.color: accent
        border.width: 1
        Text {
            id: labelText
            x: 8
            y: 4
            text: splitLabel.label
            color: splitLabel.accent
            font.pixelSize: 12
            font.bold: true
        }
    }
    readonly property QtObject preview: viewModel.Preview
    readonly property QtObject playback: controller.Playback
    // "1:1" waits for the frame drawn at its full size before it shows it pixel for pixel.
    property bool actualWanted: false
    // A flyout of the viewer is open: what lies around the viewer keeps its size, so the flyout does not move.
    readonly property bool flyoutOpen: starMenu.opened
    color: Theme.C_07090D
    radius: 10
    clip: true

    // The frame drawn at its full size after "1:1" is shown pixel for pixel.
    readonly property bool fullSizeShown: preview.ShowsFullSize
    // Where the tool bar ends, so that the floating panels open below it and never over its buttons.
    readonly property real toolBarBottom: toolBar.visible ? toolBar.y + toolBar.height : 0
    // The band kept free below the picture for a panel docked there, which then covers none of it.
    property real dockBottom: 0
    // Once the picture item holds the new picture, which its own binding gives it after this one.
    onFullSizeShownChanged: if (actualWanted && fullSizeShown) Qt.callLater(showActualSize)
    function showActualSize() {
        if (actualWanted && fullSizeShown) {
            actualWanted = false
            view.actualSize()
        }
    }

    ViewerZoom {
        id: view
        // The layers over the picture follow every zoom and pan, in their drawing order.
        onChanged: {
            skyLayer.setView(zoom, offsetX, offsetY)
            cropLayer.setView(zoom, offsetX, offsetY)
            splitLayer.setView(zoom, offsetX, offsetY)
        }
    }

    // The picture at its own size, scaled and moved by the zoom and pan; moving it re-uploads nothing.
    Item {
        id: picturePane
        objectName: "HeroPicturePane"
        anchors.fill: parent
        anchors.margins: 1
        anchors.bottomMargin: 1 + viewport.dockBottom
        clip: true
        onWidthChanged: view.setViewport(width, height)
        onHeightChanged: view.setViewport(width, height)

        PictureItem {
            id: hero
            objectName: "HeroImage"
            fit: false
            smooth: true
            image: viewport.viewModel.Stack.BuildUp.PictureShown ? viewport.viewModel.Stack.BuildUp.Picture
                : viewport.viewModel.Compare.StackDiffShown ? viewport.viewModel.Compare.DifferencePicture
                : viewport.viewModel.ShownStack.StackShown ? viewport.viewModel.ShownStack.Picture
                : viewport.viewModel.Preview.HeroDisplay
            width: imageSize.width
            height: imageSize.height
            transformOrigin: Item.TopLeft
            x: view.offsetX
            y: view.offsetY
            scale: view.zoom
            // The reference lined up on the shown frame while the blink shows it; the identity otherwise.
            transform: Matrix4x4 { matrix: viewport.playback.HeroAlign }
            onImageSizeChanged: {
                skyLayer.setBitmap(imageSize.width, imageSize.height)
                cropLayer.setBitmap(imageSize.width, imageSize.height)
                splitLayer.setBitmap(imageSize.width, imageSize.height)
                view.setPicture(imageSize.width, imageSize.height)
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            cursorShape: pressed ? Qt.SizeAllCursor : Qt.ArrowCursor
            // The pointer is followed while the sky is drawn: its hover card and sky position.
            hoverEnabled: viewport.viewModel.Sky.ShowSky
            // A click that does not pan places the build-up's detail where it lands on the picture.
            property point pressedAt
            onPressed: mouse => {
                pressedAt = Qt.point(mouse.x, mouse.y)
                view.beginPan(mouse.x, mouse.y)
            }
            onPositionChanged: mouse => {
                if (pressed)
                    view.panTo(mouse.x, mouse.y)
                skyLayer.setHover(mouse.x, mouse.y)
            }
            onExited: skyLayer.clearHover()
            onReleased: mouse => {
                view.endPan(mouse.x, mouse.y)
                const buildUp = viewport.viewModel.Stack.BuildUp
                const span = Qt.size(hero.width * view.zoom, hero.height * view.zoom)
                if (buildUp.BuildUpVisible && span.width > 0 && span.height > 0
                        && Math.abs(mouse.x - pressedAt.x) < 4 && Math.abs(mouse.y - pressedAt.y) < 4)
                    buildUp.SetBuildUpFocus((mouse.x - view.offsetX) / span.width, (mouse.y - view.offsetY) / span.height)
            }
            onCanceled: view.endPan(0, 0)
            // A double click fits the picture, unless it lands on a box laid over the picture (its buttons and
            // labels alike): those lie above the picture pane.
            onDoubleClicked: mouse => {
                const point = mapToItem(viewport, mouse.x, mouse.y)
                if (viewport.childAt(point.x, point.y) === picturePane)
                    view.fit()
            }
            onWheel: wheel => view.wheel(wheel.x, wheel.y, wheel.angleDelta.y / 120)
        }

        SkyOverlay {
            id: skyLayer
            readonly property QtObject sky: viewport.viewModel.Sky
            objectName: "SkyLayer"
            anchors.fill: parent
            annotations: sky.SkyAnnotationData
            bin: sky.SkyBin
            showGrid: sky.SkyGrid
            showConstellations: sky.SkyConstellations
            showDetected: sky.SkyDetected
            showObjects: sky.SkyObjects
            showNamedStars: sky.SkyNamedStars
            showCompass: sky.SkyCompass
            density: sky.SkyDensity
            look: sky.SkyLook
            horizonOn: sky.SkyHorizonOn
            horizon: sky.SkyHorizon
            // The tool bar over the top right corner (the compass's, 104 wide) puts the compass under it.
            topClear: toolBar.visible && toolBar.x + toolBar.width > width - 104 ? toolBar.y + toolBar.height : 0
            // What the card and the strip show, for the window's probe.
            Item {
                objectName: "SkyHoverCard"
                readonly property string text: skyLayer.hoverTitle
                visible: text !== ""
            }
            Item {
                objectName: "SkyCoordStrip"
                readonly property string text: skyLayer.coordText
                visible: text !== ""
            }
        }
        ViewLayer {
            id: cropLayer
            objectName: "CropLayer"
            anchors.fill: parent
            // The build-up's detail on the growing picture: a gold outline over a dark shadow, so it shows on any sky.
            Item {
                readonly property var marker: viewport.viewModel.Stack.BuildUp.CropMarker
                readonly property real spanX: hero.width * view.zoom
                readonly property real spanY: hero.height * view.zoom
                objectName: "CropMarker"
                visible: viewport.viewModel.Stack.BuildUp.BuildUpVisible && marker.U0 !== undefined && hero.width > 0
                x: view.offsetX + Math.min(marker.U0 ?? 0, marker.U1 ?? 0) * spanX
                y: view.offsetY + Math.min(marker.V0 ?? 0, marker.V1 ?? 0) * spanY
                width: Math.abs((marker.U1 ?? 0) - (marker.U0 ?? 0)) * spanX
                height: Math.abs((marker.V1 ?? 0) - (marker.V0 ?? 0)) * spanY
                Rectangle {
                    objectName: "CropMarkerShadow"
                    anchors.fill: parent
                    anchors.margins: -border.width / 2
                    color: "transparent"
                    border.color: Theme.C_CC000000
                    border.width: 3.5
                }
                Rectangle {
                    objectName: "CropMarkerLine"
                    anchors.fill: parent
                    anchors.margins: -border.width / 2
                    color: "transparent"
                    border.color: Theme.C_FFD25A
                    border.width: 1.6
                }
            }
        }
        ViewLayer {
            id: splitLayer
            objectName: "SplitOverlay"
            anchors.fill: parent
        }
        // Stack B right of the divider, over stack A on the hero; the divider is dragged across the picture.
        Item {
            id: stackSplit
            readonly property var compare: viewport.viewModel.Compare
            readonly property real dividerX: view.offsetX + compare.StackSplitPosition * hero.width * view.zoom
            objectName: "StackSplitView"
            visible: compare.StackSplitVisible && viewport.viewModel.ShownStack.StackShown
            anchors.fill: parent
            Item {
                x: Math.max(0, stackSplit.dividerX)
                width: Math.max(0, parent.width - x)
                height: parent.height
                clip: true
                // Fitted to the hero's size, so a B drawn at another size still lies over A.
                PictureItem {
                    objectName: "StackSplitImage"
                    fit: true
                    smooth: true
                    image: stackSplit.compare.StackSplitPicture
                    width: hero.width
                    height: hero.height
                    transformOrigin: Item.TopLeft
                    x: view.offsetX - parent.x
                    y: view.offsetY
                    scale: view.zoom
                }
            }
            // The divider where it shows on the viewport: a white line over a dark shadow, a round grab handle
            // with two chevrons at half height; a press within 12 of it drags it.
            readonly property real shownX: Math.max(0, Math.min(width, dividerX))
            readonly property real labelTop: Math.max(44, viewport.toolBarBottom + 8)
            Rectangle {
                objectName: "StackSplitShadow"
                x: stackSplit.shownX - width / 2
                width: 4
                height: parent.height
                color: Theme.C_CC000000
            }
            Rectangle {
                objectName: "StackSplitDivider"
                x: stackSplit.shownX - width / 2
                width: 1.6
                height: parent.height
                color: Theme.C_FFFFFF
            }
            Rectangle {
                objectName: "StackSplitHandle"
                x: stackSplit.shownX - width / 2
                y: stackSplit.height / 2 - height / 2
                width: 28
                height: 28
                radius: 14
                color: Theme.C_E60E131B
                border.color: Theme.C_FFFFFF
                border.width: 1.6
                Shape {
                    objectName: "StackSplitChevrons"
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: Theme.C_FFFFFF
                        strokeWidth: 1.6
                        fillColor: "transparent"
                        capStyle: ShapePath.FlatCap
                        joinStyle: ShapePath.MiterJoin
                        startX: 11; startY: 10
                        PathLine { x: 7; y: 14 }
                        PathLine { x: 11; y: 18 }
                        PathMove { x: 17; y: 10 }
                        PathLine { x: 21; y: 14 }
                        PathLine { x: 17; y: 18 }
                    }
                }
            }
            MouseArea {
                objectName: "StackSplitGrip"
                x: stackSplit.shownX - 12
                width: 24
                height: parent.height
                cursorShape: Qt.SizeHorCursor
                preventStealing: true
                onPositionChanged: mouse => {
                    const point = mapToItem(stackSplit, mouse.x, mouse.y)
                    const span = hero.width * view.zoom
                    if (span > 0)
                        stackSplit.compare.StackSplitPosition = Math.max(0, Math.min(1, (point.x - view.offsetX) / span))
                }
            }
            SplitLabel {
                objectName: "StackSplitLeftText"
                readonly property string text: label
                label: stackSplit.compare.StackSplitLeft
                accent: viewport.viewModel.ShownStack.Accent(viewport.viewModel.StoredStacks.StackBlinkA)
                leftSide: true
                dividerX: stackSplit.shownX
                roomWidth: stackSplit.width
                labelY: stackSplit.labelTop
            }
            SplitLabel {
                objectName: "StackSplitRightText"
                readonly property string text: label
                label: stackSplit.compare.StackSplitRight
                accent: viewport.viewModel.ShownStack.Accent(viewport.viewModel.StoredStacks.StackBlinkB)
                leftSide: false
                dividerX: stackSplit.shownX
                roomWidth: stackSplit.width
                labelY: stackSplit.labelTop
            }
        }
    }

    Text {
        anchors.centerIn: parent
        visible: !viewport.viewModel.ShownStack.ViewerHasPicture
        text: "Select a frame to preview it."
        color: Theme.C_6B7683
        font.pixelSize: 14
    }

    Column {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        visible: viewport.viewModel.ShownStack.ViewerHasPicture
        spacing: 8

        // The legend of the marks shown.
        Hud {
            visible: (viewport.viewModel.Preview.ShowWhiskers || viewport.viewModel.Preview.ShowProfileStars)
                     && !viewport.viewModel.ShownStack.StackShown
            opaque: true
            padding: 6
            x: 8
            Column {
                spacing: 3
                Row {
                    spacing: 6
                    visible: viewport.viewModel.Preview.ShowWhiskers
                    Rectangle { width: 14; height: 3; radius: 2; color: Theme.C_3CE63C; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "round star"; font.pixelSize: 11; color: Theme.TextPrimaryBrush }
                }
                Row {
                    spacing: 6
                    visible: viewport.viewModel.Preview.ShowWhiskers
                    Rectangle { width: 14; height: 3; radius: 2; color: Theme.C_FF4040; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "elongated / trailed"; font.pixelSize: 11; color: Theme.TextPrimaryBrush }
                }
                Row {
                    spacing: 6
                    visible: viewport.viewModel.Preview.ShowProfileStars
                    Rectangle {
                        width: 11
                        height: 11
                        radius: 6
                        color: "transparent"
                        border.color: Theme.C_5AAAD2
                        border.width: 2
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text { text: "used for profile"; font.pixelSize: 11; color: Theme.TextPrimaryBrush }
                }
            }
        }

        Hud {
            x: 8
            VButton {
                id: starMarks
                objectName: "StarMarksButton"
                focusPolicy: Qt.NoFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 7
                rightPadding: 7
                font.pixelSize: 11
                // The tip gives way to the flyout it opens.
                ToolTip.visible: hovered && !starMenu.visible
                ToolTip.text: "Marks on the stars: whiskers, profile stars"
                contentItem: Row {
                    spacing: 5
                    Icon {
                        width: 13
                        height: 13
                        strokeWidth: 2.3
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.whiskers
                        colour: starMarks.foreground
                    }
                    Text { text: "Stars"; font: starMarks.font; color: starMarks.foreground; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        visible: (viewport.viewModel.Preview.ShowWhiskers || viewport.viewModel.Preview.ShowProfileStars)
                        text: "●"
                        font.pixelSize: 8
                        color: Theme.AccentBrush
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Icon {
                        width: 10
                        height: 10
                        strokeWidth: 2.6
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.chevronDown
                        colour: starMarks.foreground
                    }
                }
                onClicked: starMenu.open()

                Flyout {
                    id: starMenu
                    objectName: "StarMarksFlyout"
                    y: -height - 4
                    contentItem: Column {
                        spacing: 2
                        width: 200
                        VCheckBox {
                            objectName: "WhiskersCheck"
                            text: "Whiskers"
                            font.pixelSize: 12
                            checked: viewport.viewModel.Preview.ShowWhiskers
                            onToggled: viewport.viewModel.Preview.ShowWhiskers = checked
                            ToolTip.visible: hovered
                            ToolTip.text: "Each star's elongation: green round, red trailed"
                        }
                        VCheckBox {
                            objectName: "ProfileStarsCheck"
                            text: "Profile stars"
                            font.pixelSize: 12
                            checked: viewport.viewModel.Preview.ShowProfileStars
                            onToggled: viewport.viewModel.Preview.ShowProfileStars = checked
                            ToolTip.visible: hovered
                            ToolTip.text: "Ring the stars behind the trailing check and profile"
                        }
                    }
                }
            }
        }
    }

    // The playback box and the zoom box at the bottom right; within 600 across, the playback box goes above the
    // zoom box when the two do not fit side by side. Made after the window's first frame while there is no picture.
    LaterPart {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        visible: viewport.viewModel.ShownStack.ViewerHasPicture
        sourceComponent: Grid {
            readonly property real room: Math.min(600, viewport.width - 16)
            columns: (playbackBox.visible ? playbackBox.width + spacing : 0) + zoomBox.width > room ? 1 : 2
            spacing: 8
            horizontalItemAlignment: Grid.AlignRight

            PlaybackBox {
                id: playbackBox
                viewModel: viewport.viewModel
                playback: viewport.playback
            }
            Hud {
                id: zoomBox
                Row {
                    spacing: 2
                    VButton {
                        objectName: "ZoomOutButton"
                        focusPolicy: Qt.NoFocus
                        implicitHeight: 22
                        font.pixelSize: 11
                        text: "−"
                        ToolTip.visible: hovered
                        ToolTip.text: "Zoom out"
                        onClicked: view.zoomOut()
                    }
                    Text {
                        objectName: "ZoomLabel"
                        width: 38
                        height: 22
                        text: view.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 11
                        color: Theme.TextPrimaryBrush
                    }
                    VButton {
                        objectName: "ZoomInButton"
                        focusPolicy: Qt.NoFocus
                        implicitHeight: 22
                        font.pixelSize: 11
                        text: "+"
                        ToolTip.visible: hovered
                        ToolTip.text: "Zoom in"
                        onClicked: view.zoomIn()
                    }
                    VButton {
                        objectName: "ZoomFitButton"
                        focusPolicy: Qt.NoFocus
                        implicitHeight: 22
                        font.pixelSize: 11
                        text: "Fit"
                        ToolTip.visible: hovered
                        ToolTip.text: "Fit to window"
                        onClicked: {
                            viewport.actualWanted = false
                            viewport.preview.FullResolution = false
                            view.fit()
                        }
                    }
                    VButton {
                        objectName: "ZoomActualButton"
                        focusPolicy: Qt.NoFocus
                        implicitHeight: 22
                        font.pixelSize: 11
                        text: "1:1"
                        ToolTip.visible: hovered
                        ToolTip.text: "Actual size (1:1)"
                        onClicked: {
                            if (viewport.preview.FullResolution) {
                                view.actualSize()
                            } else {
                                viewport.actualWanted = true
                                viewport.preview.FullResolution = true
                            }
                        }
                    }
                }
            }
        }
    }

    // A stack on screen is framed in the colour of its frame set, its tag in the corner under the tool bar.
    Rectangle {
        objectName: "StackFrame"
        anchors.fill: parent
        visible: viewport.viewModel.ShownStack.StackShown
        color: "transparent"
        radius: viewport.radius
        border.width: 2
        border.color: viewport.viewModel.ShownStack.ShownStackAccent
        Rectangle {
            x: 10
            y: toolBar.visible ? toolBar.y + toolBar.height + 6 : 10
            width: stackTag.implicitWidth + 16
            height: stackTag.implicitHeight + 6
            radius: 4
            color: viewport.viewModel.ShownStack.ShownStackSoft
            Text {
                id: stackTag
                objectName: "StackTag"
                anchors.centerIn: parent
                text: viewport.viewModel.ShownStack.ShownStackTag
                color: viewport.viewModel.ShownStack.ShownStackAccent
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }

    // Made after the window's first frame while there is no picture to act on.
    LaterPart {
        id: toolBar
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        visible: viewport.viewModel.ShownStack.ViewerHasPicture
        sourceComponent: ViewerToolBar {
            viewModel: viewport.viewModel
            controller: viewport.controller
            maximumWidth: viewport.width - 16
        }
    }

    // Below the tool bar when the viewer is too narrow for both side by side.
    ReferenceBadge {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        anchors.topMargin: toolBar.visible && toolBar.width + width + 28 > viewport.width ? toolBar.height + 16 : 10
        preview: viewport.preview
    }
}
