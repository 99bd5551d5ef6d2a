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

    // One settings window, owned by this one; asking again restores and activates it.
    SettingsWindow {
        id: settingsWindow
        objectName: "SettingsWindow"
        viewModel: window.viewModel
        transientParent: window
        visible: false
    }

    function showSettings() {
        if (!settingsWindow.visible) {
            settingsWindow.x = window.x + (window.width - settingsWindow.width) / 2
            settingsWindow.y = window.y + (window.height - settingsWindow.height) / 2
        }
        settingsWindow.showNormal()
        settingsWindow.requestActivate()
    }

    Connections {
        target: window.controller
        function onSettingsRequested() { window.showSettings() }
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
                onBrowse: folderDialog.open()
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
            // The workspace: the frame list and the viewer.
            Workspace {
                Layout.fillWidth: true
                Layout.fillHeight: true
                viewModel: window.viewModel
                controller: window.controller
                onFrameMenu: (row, at) => menuPopup.open(window.controller.RequestRowMenu(row), at.x / window.scaling,
                                                         at.y / window.scaling)
            }
            // The room of the notices strip and the status bar, which are drawn above the working cards.
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: (noticesStrip.visible ? noticesStrip.implicitHeight : 0) + statusBar.implicitHeight
            }
        }
    }

    Item {
        id: panelsAndWorkingCards
        parent: scaler
        z: 1
        anchors.fill: parent
        ScreeningCard { viewModel: window.viewModel }
        ProfileNameCard { viewModel: window.viewModel }
        MoveCard { viewModel: window.viewModel }
        ConfirmCard {
            anchors.fill: parent
            viewModel: window.viewModel
        }
        FolderPickerCard { viewModel: window.viewModel }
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
    }

    Item {
        id: coveringCards
        parent: scaler
        z: 3
        anchors.fill: parent
        GuideCard { viewModel: window.viewModel }
        AboutCard { viewModel: window.viewModel }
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

    FolderDialog {
        id: folderDialog
        title: "Choose one or more folders of FITS or XISF frames"
        options: FolderDialog.DontUseNativeDialog
        onAccepted: window.controller.ScanBrowsedFolder(selectedFolder)
    }
}
