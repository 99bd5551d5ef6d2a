import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The picture editor: the history on the left, the picture with its toolbar in the middle, the inspector with the
// layer bar, the Look, Tools and Frame tabs and their cards on the right. Every value comes from the editor's
// model through bindings; the window's handlers live in its controller. Content is drawn at the interface scale;
// the window's own size is not scaled.
Window {
    id: editorWindow
    // A window built ahead of its opening stands by hidden over a blank controller, untitled and named apart so
    // that nothing takes it for the editor, until an opening hands it its own controller and shows it.
    property bool standingBy: false
    objectName: standingBy ? "EditorWindowStandingBy" : "EditorWindow"
    required property QtObject controller
    readonly property QtObject viewModel: controller.ViewModel

    title: standingBy ? "" : "Veldrin · Edit"
    width: 1500
    height: 920
    minimumWidth: 1000
    minimumHeight: 640
    color: Theme.AppBgBrush
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.base: Theme.C_0C1017
    palette.button: Theme.C_1A2029
    palette.buttonText: Theme.TextPrimaryBrush
    palette.window: Theme.PanelBgBrush
    palette.highlight: Theme.AccentBrush
    palette.highlightedText: Theme.C_FFFFFF
    palette.toolTipBase: Theme.PanelBgBrush
    palette.toolTipText: Theme.TextPrimaryBrush

    // The controller the window's own handlers are attached to: the one it was built with, then the one handed
    // over, if any.
    property QtObject attachedController: null
    function attachController() {
        if (attachedController === controller)
            return
        attachedController = controller
        controller.AttachWindow(editorWindow, canvas)
        controller.SetPixelColours(Theme.C_F06A6A, Theme.C_5FD06E, Theme.C_6A9BF5)
        // A new current step at the top of the list scrolls the list back to it, after the list is laid out again.
        controller.NewestStepShown.connect(() => Qt.callLater(() => historyList.positionViewAtBeginning()))
        controller.Projects.DialogRequested.connect(editorWindow.showProjectDialog)
        controller.Projects.CloseAllowed.connect(() => editorWindow.close())
    }
    Component.onCompleted: attachController()
    // Handed over once built: the old controller's connections go with it.
    onControllerChanged: if (attachedController !== null) attachController()
    onVisibleChanged: if (!visible) controller.OnClosed()
    // Unsaved changes of an idle editor are asked about first; the question closes the window itself once answered.
    onClosing: close => { if (controller.Projects.HoldClosing()) close.accepted = false }

    function showProjectDialog(dialog) {
        const shown = projectDialog.createObject(editorWindow, { model: dialog,
            uiScale: controller.UiScale > 0 ? controller.UiScale : 1 })
        shown.show()
    }
    Component {
        id: projectDialog
        SaveProjectDialog {
            transientParent: editorWindow
            onAnswered: (save, name) => { editorWindow.controller.Projects.OnAnswer(save, name); destroy() }
            onDismissed: { editorWindow.controller.Projects.OnDismissed(); destroy() }
        }
    }
    onActiveChanged: if (!active) controller.OnDeactivated(canvas)

    // The interface scale, for content shown outside the scaled layout (a menu's popup) to wear the same scale.
    function contentScale() {
        return scaler.scale
    }

    Item {
        id: scaler
        objectName: "Scaler"
        width: parent.width / scale
        height: parent.height / scale
        transformOrigin: Item.TopLeft
        scale: editorWindow.controller.UiScale > 0 ? editorWindow.controller.UiScale : 1

        RowLayout {
            anchors.fill: parent
            spacing: 0

            // The history column.
            Rectangle {
                objectName: "HistoryColumn"
                visible: !editorWindow.viewModel.View.Presenting
                Layout.preferredWidth: 268
                Layout.fillHeight: true
                color: Theme.C_0E131B
                Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Theme.C_1B212B }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.topMargin: 14
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 12
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 4
                        Layout.bottomMargin: 8
                        spacing: 8
                        SectionLabel { text: "HISTORY"; Layout.fillWidth: true }
                        // Their tips show while greyed too, saying why they do nothing.
                        Item {
                            implicitWidth: undoButton.implicitWidth
                            implicitHeight: undoButton.implicitHeight
                            VButton {
                                id: undoButton
                                objectName: "UndoButton"
                                anchors.fill: parent
                                text: "Undo"
                                size: 11
                                leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                                enabled: editorWindow.viewModel.Steps.CanUndo
                                onClicked: editorWindow.controller.OnUndo()
                            }
                            HoverHandler { id: undoHover }
                            ToolTip.visible: undoHover.hovered
                            ToolTip.text: editorWindow.viewModel.Steps.UndoTip
                        }
                        Item {
                            implicitWidth: redoButton.implicitWidth
                            implicitHeight: redoButton.implicitHeight
                            VButton {
                                id: redoButton
                                objectName: "RedoButton"
                                anchors.fill: parent
                                text: "Redo"
                                size: 11
                                leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                                enabled: editorWindow.viewModel.Steps.CanRedo
                                onClicked: editorWindow.controller.OnRedo()
                            }
                            HoverHandler { id: redoHover }
                            ToolTip.visible: redoHover.hovered
                            ToolTip.text: editorWindow.viewModel.Steps.RedoTip
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        color: Theme.C_0A0D13
                        border.color: Theme.C_222A36
                        border.width: 1
                        radius: 6
                        ListView {
                            id: historyList
                            objectName: "HistoryScroll"
                            anchors.fill: parent
                            anchors.margins: 2
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            model: editorWindow.viewModel.Steps.History
                            ScrollBar.vertical: VScrollBar {}
                            delegate: HistoryRow {
                                controller: editorWindow.controller
                                width: historyList.width
                            }
                        }
                    }
                }
            }

            // The centre: title and toolbar over the picture.
            ColumnLayout {
                objectName: "Centre"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: editorWindow.viewModel.View.Presenting ? 0 : 14
                Layout.topMargin: editorWindow.viewModel.View.Presenting ? 0 : 10
                Layout.rightMargin: editorWindow.viewModel.View.Presenting ? 0 : 8
                Layout.bottomMargin: editorWindow.viewModel.View.Presenting ? 0 : 12
                spacing: 0

                RowLayout {
                    visible: !editorWindow.viewModel.View.Presenting
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                    VText {
                        objectName: "TitleText"
                        text: editorWindow.viewModel.Title
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        ToolTip.visible: titleHover.hovered
                        ToolTip.text: editorWindow.viewModel.Detail
                        HoverHandler { id: titleHover }
                    }
                    RowLayout {
                        Layout.leftMargin: 12
                        spacing: 6
                        VButton {
                            objectName: "FitButton"
                            text: "Fit"
                            size: 11
                            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                            ToolTip.visible: hovered
                            ToolTip.text: "The whole picture. On the picture: the wheel zooms, dragging moves, a double-click switches between whole and full size"
                            onClicked: editorWindow.controller.OnZoomFit(canvas)
                        }
                        VButton {
                            objectName: "ActualButton"
                            text: "1:1"
                            size: 11
                            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                            ToolTip.visible: hovered
                            ToolTip.text: "One picture pixel to one screen pixel"
                            onClicked: editorWindow.controller.OnZoomActual(canvas)
                        }
                        // The tip shows on the greyed toggle too: it says why the comparison is off.
                        Item {
                            implicitWidth: beforeToggle.implicitWidth
                            implicitHeight: beforeToggle.implicitHeight
                            SegToggle {
                                id: beforeToggle
                                objectName: "BeforeToggle"
                                anchors.fill: parent
                                text: "Before"
                                font.pixelSize: 11
                                leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                                enabled: editorWindow.viewModel.View.CanCompare
                                checked: editorWindow.viewModel.View.ComparingOriginal
                                onToggled: editorWindow.viewModel.View.ComparingOriginal = checked
                            }
                            HoverHandler { id: beforeHover }
                            ToolTip.visible: beforeHover.hovered
                            ToolTip.text: editorWindow.viewModel.View.BeforeTip
                        }
                        SegToggle {
                            objectName: "StampToggle"
                            text: "Stamp"
                            font.pixelSize: 11
                            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                            enabled: editorWindow.viewModel.Idle
                            checked: editorWindow.viewModel.CanvasTools.StampActive
                            onToggled: editorWindow.viewModel.CanvasTools.StampActive = checked
                            ToolTip.visible: hovered
                            ToolTip.text: "Fixes a star's halo, a hot pixel or a trail with what is round a clean spot (S). Alt+click the spot to copy from, then paint over the blemish. Hold Space and drag (or drag with the middle or right button) to pan, [ and ] resize the brush, Esc leaves the tool. Works on the layer on screen; each stroke is one undo step"
                        }
                        SegToggle {
                            objectName: "CropToggle"
                            text: "Crop"
                            font.pixelSize: 11
                            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                            enabled: editorWindow.viewModel.Idle
                            checked: editorWindow.viewModel.CanvasTools.IsCropping
                            onToggled: editorWindow.viewModel.CanvasTools.IsCropping = checked
                            ToolTip.visible: hovered
                            ToolTip.text: "Trim the stacking borders or reframe the picture (C): drag the box on the picture, its settings are above it. Esc leaves"
                        }
                        SegToggle {
                            objectName: "RotateToggle"
                            text: "Rotate"
                            font.pixelSize: 11
                            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                            enabled: editorWindow.viewModel.Idle
                            checked: editorWindow.viewModel.CanvasTools.RotateActive
                            onToggled: editorWindow.viewModel.CanvasTools.RotateActive = checked
                            ToolTip.visible: hovered
                            ToolTip.text: "Turn, mirror or flip the picture, or straighten it by any angle (R). Esc leaves"
                        }
                        VButton {
                            objectName: "FullScreenButton"
                            text: "Full screen"
                            size: 11
                            leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                            ToolTip.visible: hovered
                            ToolTip.text: "The picture alone over the whole screen, to look at it or show it (F or F11). Esc, F or F11 leaves"
                            onClicked: editorWindow.controller.OnFullScreen()
                        }
                    }
                }

                // The tool bars, each shown in its mode.
                StampBar {
                    controller: editorWindow.controller
                    viewModel: editorWindow.viewModel
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                }
                CropBar {
                    controller: editorWindow.controller
                    viewModel: editorWindow.viewModel
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                }
                RotateBar {
                    controller: editorWindow.controller
                    viewModel: editorWindow.viewModel
                    Layout.fillWidth: true
                    Layout.bottomMargin: 8
                }

                // The picture frame: the canvas with its overlays.
                Rectangle {
                    objectName: "PictureFrame"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: Theme.C_07090D
                    radius: editorWindow.viewModel.View.Presenting ? 0 : 10
                    clip: true

                    EditCanvas {
                        id: canvas
                        objectName: "Canvas"
                        anchors.fill: parent
                        preview: editorWindow.viewModel.View.ShownPreview
                        crop: editorWindow.viewModel.View.ShownCrop
                        cropRect: editorWindow.viewModel.View.CropRect
                        imageWidth: editorWindow.viewModel.ImageWidth
                        imageHeight: editorWindow.viewModel.ImageHeight
                        frame: editorWindow.viewModel.Frame.FrameOverlay
                        frameMargin: editorWindow.viewModel.Frame.FrameMargin
                        onViewChanged: editorWindow.controller.OnCanvasViewChanged(canvas)
                        isCropping: editorWindow.viewModel.CanvasTools.IsCropping
                        cropSelection: editorWindow.viewModel.CanvasTools.CropSelection
                        cropRotation: editorWindow.viewModel.CanvasTools.CropRotation
                        cropAspectRatio: editorWindow.viewModel.CanvasTools.CropAspectRatio
                        cropCentred: editorWindow.viewModel.CanvasTools.CropCentred
                        onCropSelectionEdited: selection => editorWindow.viewModel.CanvasTools.CropSelection = selection
                        onCropRotationEdited: rotation => editorWindow.viewModel.CanvasTools.CropRotation = rotation
                        stampMode: editorWindow.viewModel.CanvasTools.StampActive
                        stampRadius: editorWindow.viewModel.Stamp.StampRadius
                        stampHardness: editorWindow.viewModel.Stamp.StampHardness
                        stampSource: editorWindow.viewModel.Stamp.StampSource
                        stampOffset: editorWindow.viewModel.Stamp.StampOffset
                        onStampStarted: (point, alt) => editorWindow.viewModel.StampStart(point, alt)
                        onStampMoved: point => editorWindow.viewModel.StampMove(point)
                        onStampEnded: editorWindow.viewModel.StampEnd()
                        onImageClicked: point => editorWindow.controller.OnImageClicked(point)
                        pickingBackground: editorWindow.viewModel.CanvasTools.PickingBackground
                        onPointerOverImage: point => editorWindow.controller.OnPointerOverImage(point)
                    }
                    Rectangle {
                        objectName: "CompareBadge"
                        visible: editorWindow.viewModel.View.ComparingOriginal
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.margins: 8
                        color: Theme.C_E60E131B
                        radius: 6
                        width: badgeText.implicitWidth + 20
                        height: badgeText.implicitHeight + 8
                        VText {
                            id: badgeText
                            anchors.centerIn: parent
                            text: "BEFORE · as opened"
                            size: 11.5
                            font.weight: Font.DemiBold
                            color: Theme.C_AEB8C4
                        }
                    }
                    Rectangle {
                        objectName: "PixelReadout"
                        visible: editorWindow.viewModel.View.ShowPixelInfo
                        anchors.left: parent.left
                        anchors.bottom: parent.bottom
                        anchors.margins: 8
                        color: Theme.C_E60E131B
                        radius: 6
                        width: Math.min(pixelText.implicitWidth + 20, parent.width - 16)
                        height: pixelText.implicitHeight + 8
                        Text {
                            id: pixelText
                            objectName: "PixelText"
                            x: 10
                            y: 4
                            width: parent.width - 20
                            textFormat: Text.StyledText
                            text: editorWindow.controller.PixelText
                            font.family: "DejaVu Sans Mono"
                            font.pointSize: 0.75 * 11.5
                            color: Theme.C_AEB8C4
                            elide: Text.ElideRight
                        }
                    }
                    Rectangle {
                        objectName: "FullScreenHint"
                        visible: editorWindow.controller.FullScreenHintShown
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.top: parent.top
                        anchors.topMargin: 18
                        color: Theme.C_E60E131B
                        radius: 6
                        width: hintText.implicitWidth + 24
                        height: hintText.implicitHeight + 10
                        VText {
                            id: hintText
                            anchors.centerIn: parent
                            text: "Full screen · Esc, F or F11 leaves"
                            size: 12
                            color: Theme.C_AEB8C4
                        }
                    }
                    Rectangle {
                        objectName: "BusyStrip"
                        visible: editorWindow.viewModel.Busy
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 18
                        width: Math.max(360, Math.min(560, parent.width - 32))
                        height: busyColumn.implicitHeight + 24
                        color: Theme.C_11151D
                        border.color: Theme.C_222A36
                        border.width: 1
                        radius: 10
                        ColumnLayout {
                            id: busyColumn
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            anchors.topMargin: 12
                            anchors.bottomMargin: 12
                            spacing: 8
                            VText {
                                objectName: "BusyStatusText"
                                text: editorWindow.viewModel.Status
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            ProgressBar {
                                objectName: "BusyProgress"
                                from: 0
                                to: 1
                                value: editorWindow.viewModel.Progress
                                indeterminate: !editorWindow.viewModel.ProgressKnown
                                Layout.fillWidth: true
                                Layout.preferredHeight: 6
                            }
                            VButton {
                                objectName: "CancelButton"
                                visible: editorWindow.viewModel.CanCancel
                                text: "Cancel"
                                size: 11
                                leftPadding: 10; rightPadding: 10; topPadding: 2; bottomPadding: 2
                                Layout.alignment: Qt.AlignRight
                                onClicked: editorWindow.controller.OnCancel()
                            }
                        }
                    }
                }
            }

            // The inspector.
            Rectangle {
                objectName: "Inspector"
                visible: !editorWindow.viewModel.View.Presenting
                Layout.preferredWidth: 372
                Layout.fillHeight: true
                color: Theme.C_0E131B
                Rectangle { anchors.left: parent.left; width: 1; height: parent.height; color: Theme.C_1B212B }

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0

                    ColumnLayout {
                        objectName: "LayerBar"
                        visible: editorWindow.viewModel.ShowLayerBar
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 12
                        spacing: 6
                        Segment {
                            Layout.fillWidth: true
                            Row {
                                SegToggle {
                                    objectName: "PictureLayerButton"
                                    kind: "seg"
                                    text: "Picture (starless)"
                                    width: (372 - 36) / 2
                                    checked: editorWindow.controller.CheckedLayer === 0
                                    ToolTip.visible: hovered
                                    ToolTip.text: "The picture without its stars (the nebulosity)"
                                    onClicked: {
                                        editorWindow.controller.ShowLayer(0)
                                        checked = Qt.binding(() => editorWindow.controller.CheckedLayer === 0)
                                    }
                                }
                                SegToggle {
                                    objectName: "StarsLayerButton"
                                    kind: "seg"
                                    text: "Stars"
                                    width: (372 - 36) / 2
                                    checked: editorWindow.controller.CheckedLayer === 1
                                    ToolTip.visible: hovered
                                    ToolTip.text: "The stars, stretched on their own and put over the picture"
                                    onClicked: {
                                        editorWindow.controller.ShowLayer(1)
                                        checked = Qt.binding(() => editorWindow.controller.CheckedLayer === 1)
                                    }
                                }
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            VCheckBox {
                                objectName: "ShowStarsCheck"
                                text: "Show stars"
                                checked: editorWindow.viewModel.ShowStars
                                onToggled: editorWindow.viewModel.ShowStars = checked
                                ToolTip.visible: hovered
                                ToolTip.text: "Off to see the picture without its stars while you edit it. A saved picture always has them"
                                Layout.alignment: Qt.AlignVCenter
                            }
                            Item { Layout.fillWidth: true }
                            VButton {
                                objectName: "MergeLayersButton"
                                kind: "accent"
                                text: "Merge layers"
                                Layout.alignment: Qt.AlignVCenter
                                ToolTip.visible: hovered
                                ToolTip.text: "Done tuning the layers apart? Bakes in the current look of both Picture and Stars and merges them into one layer, for curves, contrast, color and denoise on the whole picture (Undo un-merges)"
                                onClicked: editorWindow.controller.OnMergeStars()
                            }
                        }
                    }

                    Segment {
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 10
                        Row {
                            Repeater {
                                model: [["LookTabButton", "Look", "Stretch, curves, contrast and color"],
                                        ["ToolsTabButton", "Tools", "Stars, gradient, sharpening and noise"],
                                        ["FrameTabButton", "Frame", "A title and a frame for the saved picture"]]
                                delegate: SegToggle {
                                    required property var modelData
                                    required property int index
                                    objectName: modelData[0]
                                    kind: "seg"
                                    text: modelData[1]
                                    width: (372 - 36) / 3
                                    height: 36
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    checked: editorWindow.controller.CheckedTab === index
                                    ToolTip.visible: hovered
                                    ToolTip.text: modelData[2]
                                    onClicked: {
                                        editorWindow.controller.OnInspectorTab(String(index))
                                        checked = Qt.binding(() => editorWindow.controller.CheckedTab === index)
                                    }
                                }
                            }
                        }
                    }

                    ScrollView {
                        id: inspectorScroll
                        objectName: "InspectorScroll"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                        contentWidth: availableWidth
                        clip: true

                        ColumnLayout {
                            width: inspectorScroll.availableWidth - 32
                            x: 16
                            y: 14
                            spacing: 12

                            ColumnLayout {
                                objectName: "LookTab"
                                visible: editorWindow.viewModel.Inspector.IsLookTab
                                Layout.fillWidth: true
                                spacing: 12
                                StretchCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                                CurvesCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                                ToneCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                                ContrastCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                                ByColorCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                            }
                            ToolsTab {
                                controller: editorWindow.controller
                                viewModel: editorWindow.viewModel
                                visible: editorWindow.viewModel.Inspector.IsToolsTab
                                Layout.fillWidth: true
                            }
                            ColumnLayout {
                                objectName: "FrameTab"
                                visible: editorWindow.viewModel.Inspector.IsFrameTab
                                Layout.fillWidth: true
                                spacing: 12
                                TitleCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                                LogoCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                                AnnotationsCard {
                                    controller: editorWindow.controller
                                    viewModel: editorWindow.viewModel
                                    Layout.fillWidth: true
                                }
                            }
                            Item { implicitHeight: 10 }
                        }
                    }

                    SaveBar {
                        controller: editorWindow.controller
                        viewModel: editorWindow.viewModel
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
