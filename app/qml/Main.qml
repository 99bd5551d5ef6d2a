import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The main window: the root grid of the main view in its drawing order. Bindings only; what the window does is
// the view code's (controller), what it shows the view model's (viewModel).
ApplicationWindow {
    id: window
    required property QtObject viewModel
    required property QtObject controller
    readonly property real scaling: viewModel.Layout.UiScale > 0 ? viewModel.Layout.UiScale : 1

    title: "Veldrin"
    // Shown by the view code once the stored place and size are applied.
    visible: false
    width: 1280
    height: 800
    // The content is never laid out below its minimum: at a larger interface size the window's minimum grows with
    // it (and the view code grows the window to hold it).
    minimumWidth: Math.ceil(viewModel.Layout.MinimumWidth * scaling)
    minimumHeight: Math.ceil(viewModel.Layout.MinimumHeight * scaling)
    color: Theme.AppBgBrush
    font.pixelSize: 13
    palette.windowText: Theme.TextPrimaryBrush
    palette.text: Theme.TextPrimaryBrush
    palette.base: Theme.C_0C1017
    palette.button: Theme.C_1A2029
    palette.buttonText: Theme.TextPrimaryBrush
    palette.window: Theme.PanelBgBrush
    palette.highlight: Theme.AccentBrush
    palette.highlightedText: Theme.C_FFFFFF
    palette.placeholderText: Theme.C_6B7683
    palette.toolTipBase: Theme.PanelBgBrush
    palette.toolTipText: Theme.TextPrimaryBrush
    // The dialogs drawn by the program take their header, borders and shades from these: dark, as the window is,
    // so their light text stays readable.
    palette.light: Theme.C_1A2029
    palette.midlight: Theme.C_1B212B
    palette.mid: Theme.C_222A36
    palette.dark: Theme.C_2A3340
    palette.shadow: Theme.C_07090D

    // One settings window, owned by this one, built between frames at the first request and shown once built (a
    // request meanwhile waits for it); asking again restores and activates it.
    Component {
        id: settingsComponent
        SettingsWindow {
            objectName: "SettingsWindow"
            viewModel: window.viewModel
            transientParent: window
            visible: false
        }
    }
    property Window settingsWindow: null
    property var settingsMaking: null
    property bool ending: false
    // Set by the view code once the first frame is on the screen: the parts the start does not show (LaterPart)
    // are made from then on, between frames.
    property bool firstFrameShown: false

    // A point of an item in the floating panels' layer; read again as the item or the window changes size.
    function placeOf(item, px, py) {
        if (!item)
            return Qt.point(NaN, NaN)
        void (item.x + item.y + item.width + item.height + scaler.width + scaler.height
              + window.viewModel.Frames.ListPaneWidth + window.viewModel.Inspector.InspectorWidth)
        return panelsAndWorkingCards.mapFromItem(item, px, py)
    }

    function showSettings() {
        if (!settingsWindow) {
            if (!settingsMaking) {
                settingsMaking = settingsComponent.incubateObject(window)
                // Built (or not made: a later request tries again).
                const settle = status => {
                    if (status === Component.Loading)
                        return
                    const made = settingsMaking.object
                    settingsMaking = null
                    if (made) {
                        settingsWindow = made
                        if (!window.ending)
                            showSettings()
                    }
                }
                if (settingsMaking.status === Component.Loading)
                    settingsMaking.onStatusChanged = settle
                else
                    settle(settingsMaking.status)
            }
            return
        }
        if (!settingsWindow.visible) {
            settingsWindow.x = window.x + (window.width - settingsWindow.width) / 2
            settingsWindow.y = window.y + (window.height - settingsWindow.height) / 2
        }
        settingsWindow.showNormal()
        settingsWindow.requestActivate()
    }

    // The program ends: a settings window still being built is finished, unshown, so that it goes with this one
    // and nothing is left half made when the engine goes.
    function endMaking() {
        ending = true
        if (settingsMaking)
            settingsMaking.forceCompletion()
    }

    Connections {
        target: window.controller
        function onSettingsRequested() { window.showSettings() }
        function onBrowseRequested() { browseDialog.open() }
        function onOpenFileRequested() { openFileDialog.open() }
        function onPickerRootRequested() { pickerRootDialog.open() }
    }

    // The content is laid out at 100 % in this item, which scales it as a whole by the interface size; each part
    // below makes it its parent.
    Item {
        id: scaler
        objectName: "MainScaler"
        width: window.width / window.scaling
        height: window.height / window.scaling
        transformOrigin: Item.TopLeft
        scale: window.scaling
    }

    // The root of the main view: the rail at the left; at the right the top stack, the workspace and the room of
    // the status bar. What lies over them is drawn after them, in this order: the floating panels and the working
    // cards, the notices strip and the status bar (which stay above those), then the cards that cover everything.
    // Each layer states its place (z): the engine may give the scaler its children in another order than written.
    RowLayout {
        id: root
        parent: scaler
        z: 0
        anchors.fill: parent
        spacing: 0

        LeftRail {
            id: rail
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth
            viewModel: window.viewModel
            onSettings: window.showSettings()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The top stack: the top bar and the progress strip.
            TopBar {
                Layout.fillWidth: true
                viewModel: window.viewModel
                controller: window.controller
                onBrowse: browseDialog.open()
                onOpenFile: openFileDialog.open()
                onCreateEdit: editFileDialog.open()
                onSettings: window.showSettings()
            }
            ProgressStrip {
                Layout.fillWidth: true
                viewModel: window.viewModel
            }
            NextStepsBar {
                Layout.fillWidth: true
                viewModel: window.viewModel
            }
            ShowingBanner {
                Layout.fillWidth: true
                viewModel: window.viewModel
            }
            // The workspace: the frame list and the viewer.
            Workspace {
                id: workspace
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: window.viewModel
                controller: window.controller
                onFrameMenu: (row, at) => menuPopup.open(window.controller.RequestRowMenu(row), at.x / window.scaling,
                                                         at.y / window.scaling)
                onRailMenu: (node, at) => menuPopup.open(window.controller.RequestRailMenu(node), at.x / window.scaling,
                                                         at.y / window.scaling)
                onMenu: (model, at) => menuPopup.open(model, at.x / window.scaling, at.y / window.scaling)
            }
            // The room of the notices strip and the status bar, which are drawn above the working cards.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: (noticesStrip.visible ? noticesStrip.implicitHeight : 0) + statusBar.implicitHeight
            }
        }
    }

    // The start page over the workspace's content column while nothing else is shown there. It reaches over the
    // inspector too, which has nothing to show then: beside a list pane and the inspector at their widths the
    // page's row of tiles would not fit a 1,280-wide window.
    StartPage {
        parent: scaler
        z: 0.5
        // Re-read whenever the workspace or its column moves or is resized.
        readonly property rect room: {
            workspace.x; workspace.y; workspace.width; workspace.height
            workspace.contentColumn.x; workspace.contentColumn.width
            const place = workspace.mapToItem(scaler, workspace.contentColumn.x - workspace.contentColumn.Layout.leftMargin, 0)
            return Qt.rect(place.x, place.y, workspace.width - workspace.contentColumn.x + workspace.contentColumn.Layout.leftMargin, workspace.height)
        }
        x: room.x
        y: room.y
        width: room.width
        height: room.height
        viewModel: window.viewModel
        controller: window.controller
        onBrowse: browseDialog.open()
        onCreateEdit: editFileDialog.open()
        onRecentPicked: index => window.viewModel.Start.OpenRecent(index)
        onMenu: (model, at) => menuPopup.open(model, at.x / window.scaling, at.y / window.scaling)
    }

    // Files dropped anywhere on the main view: only drags that carry local files are taken (as a copy); their
    // paths, in order, are opened as the open-file dialog opens them.
    DropArea {
        objectName: "MainDropArea"
        parent: scaler
        anchors.fill: parent
        z: 0.6
        onEntered: drag => {
            drag.accepted = drag.hasUrls && drag.urls.some(url => url.toString().startsWith("file:"))
            if (drag.accepted)
                drag.action = Qt.CopyAction
        }
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            drop.action = Qt.CopyAction
            drop.accept()
            window.controller.OpenDropped(drop.urls)
        }
    }

    Item {
        id: panelsAndWorkingCards
        parent: scaler
        z: 1
        anchors.fill: parent
        // The floating panels over the frame viewer: their places in this layer's coordinates, worked out again
        // whenever the viewer or the window changes size.
        // Docked under the picture at the viewer's right until the user moves it: the picture is fitted above it.
        DisplayPanel {
            id: displayPanel
            viewModel: window.viewModel
            workspaceBottom: window.placeOf(workspace, 0, workspace.height).y
            // Its bottom edge 8 above the viewer's; the mover puts its top from its height.
            defaultFromBottom: true
            defaultX: window.placeOf(workspace.viewport, workspace.viewport.width - width - 8, workspace.viewport.height - 8).x
            defaultY: window.placeOf(workspace.viewport, workspace.viewport.width - width - 8, workspace.viewport.height - 8).y
            Binding {
                target: workspace.viewport
                property: "dockBottom"
                value: displayPanel.visible && displayPanel.mover.docked ? displayPanel.mover.panelHeight + 16 : 0
            }
        }
        SkyStylePanel {
            viewModel: window.viewModel
            workspaceBottom: window.placeOf(workspace, 0, workspace.height).y
            readonly property real topInViewer: Math.max(44, workspace.viewport.toolBarBottom + 8)
            defaultX: window.placeOf(workspace.viewport, workspace.viewport.width - width - 20, topInViewer).x
            defaultY: window.placeOf(workspace.viewport, workspace.viewport.width - width - 20, topInViewer).y
        }
        HeaderPanel {
            viewModel: window.viewModel
            controller: window.controller
            workspaceBottom: window.placeOf(workspace, 0, workspace.height).y
            readonly property real topInViewer: Math.max(58, workspace.viewport.toolBarBottom + 8)
            defaultX: window.placeOf(workspace.viewport, 14, topInViewer).x
            defaultY: window.placeOf(workspace.viewport, 14, topInViewer).y
        }
        // Left of the frame viewer, level with its top, until the user moves it.
        BuildUpPanel {
            viewModel: window.viewModel
            workspaceBottom: window.placeOf(workspace, 0, workspace.height).y
            defaultX: window.placeOf(workspace.viewport, -width - 8, 0).x
            defaultY: window.placeOf(workspace.viewport, 0, 0).y
        }
        ScreeningCard { viewModel: window.viewModel }
        ProfileNameCard { viewModel: window.viewModel }
        MoveCard { viewModel: window.viewModel }
        StackCard { viewModel: window.viewModel }
        ConfirmCard {
            anchors.fill: parent
            viewModel: window.viewModel
        }
        FolderPickerCard {
            viewModel: window.viewModel
            controller: window.controller
            onChooseRoot: pickerRootDialog.open()
        }
        WelcomeCard { viewModel: window.viewModel }
    }

    NoticesStrip {
        id: noticesStrip
        parent: scaler
        z: 2
        anchors.left: parent.left
        anchors.leftMargin: rail.width
        anchors.right: parent.right
        anchors.bottom: statusBar.top
        viewModel: window.viewModel
    }

    StatusBar {
        id: statusBar
        parent: scaler
        z: 2
        anchors.left: parent.left
        anchors.leftMargin: rail.width
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        viewModel: window.viewModel
        controller: window.controller
    }

    Item {
        id: coveringCards
        parent: scaler
        z: 3
        anchors.fill: parent
        GuideCard { viewModel: window.viewModel }
        AboutCard { viewModel: window.viewModel }
        AccountCard { viewModel: window.viewModel }
        CrashCard {
            viewModel: window.viewModel
            controller: window.controller
        }
    }

    // The menus built in code, over everything, scaled with the content.
    MenuPopup {
        id: menuPopup
        parent: scaler
        z: 4
        anchors.fill: parent
    }

    // The dialogs: drawn by the program (the platform's own are not there under a bare display), one of each.
    // A folder dialog gives one folder: several come from "Add multiple folders" or typed "; "-joined.
    VFolderDialog {
        id: browseDialog
        objectName: "BrowseDialog"
        title: "Choose a folder of FITS or XISF frames"
        onChosen: folder => window.controller.ScanBrowsedFolder(folder)
    }
    // A cancelled choice changes nothing.
    VOpenDialog {
        id: openFileDialog
        objectName: "OpenFileDialog"
        title: "Open a FITS frame, a TIFF or a picture"
        multiple: true
        nameFilters: ["FITS frames, TIFFs and pictures (*.fits *.fit *.fts *.xisf *.tif *.tiff *.jpg *.jpeg *.png *.bmp *.webp)",
            "All files (*)"]
        onChosenFiles: files => window.controller.OpenDropped(files)
    }
    // "Open in the editor…" and its start tile: one picture file, opened in the editor.
    VOpenDialog {
        id: editFileDialog
        objectName: "EditFileDialog"
        title: "Open in the editor"
        nameFilters: ["FITS, XISF and TIFF (*.fits *.fit *.fts *.xisf *.tif *.tiff)", "All files (*)"]
        onChosen: file => window.controller.OpenInEditor(file)
    }
    VFolderDialog {
        id: pickerRootDialog
        objectName: "PickerRootDialog"
        title: "Choose the folder that holds your sessions"
        onChosen: folder => window.controller.ChoosePickerRoot(folder)
    }
}
