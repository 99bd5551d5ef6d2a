import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The settings that have no place in the main view. Not modal, one at a time; every control stores its change at
// once through the main view model, so the window holds no state of its own and closing it loses nothing.
Window {
    id: settingsWindow
    required property QtObject viewModel
    readonly property real scaling: viewModel.Layout.UiScale > 0 ? viewModel.Layout.UiScale : 1

    title: "Veldrin · Settings"
    width: 660
    height: 780
    minimumWidth: 520
    minimumHeight: 420
    color: Theme.C_0A0D13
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

    // The outside programs are looked for again each time the window opens; until they answer, their rows show
    // what they showed last.
    onVisibleChanged: {
        if (!visible)
            return
        viewModel.Settings.RefreshRcAstroAsync()
        viewModel.Settings.RefreshGraXpertAsync()
        viewModel.Settings.StarNetSetting.RefreshAsync()
        viewModel.Settings.DeepSnrSetting.RefreshAsync()
        viewModel.Settings.RefreshTemporaryFolder()
        viewModel.Settings.ProbeGpuAccelerator()
    }

    // Escape answers an open question with Cancel first; otherwise it closes the window.
    Shortcut {
        sequence: "Escape"
        onActivated: {
            if (settingsWindow.viewModel.Prompts.IsConfirmVisible
                    && settingsWindow.viewModel.Prompts.ConfirmWindow === "settings")
                settingsWindow.viewModel.Prompts.CancelConfirmCommand.Run()
            else
                settingsWindow.close()
        }
    }

    // The local path a dialog answered with; empty for anything else (a virtual location), which changes nothing.
    function localPath(url) {
        const text = url ? url.toString() : ""
        return text.startsWith("file:///") ? decodeURIComponent(text.substring(7)) : ""
    }

    // A section: its caption in capitals over a card holding its rows.
    component Section: ColumnLayout {
        id: section
        property alias title: caption.text
        property alias rowSpacing: body.spacing
        default property alias rows: body.data
        Layout.fillWidth: true
        spacing: 6
        SectionLabel { id: caption }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: body.implicitHeight + 26
            color: Theme.C_11151D
            border.color: Theme.C_222A36
            border.width: 1
            radius: 10
            ColumnLayout {
                id: body
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.topMargin: 12
                anchors.rightMargin: 16
                anchors.bottomMargin: 14
            }
        }
    }

    // A small grey text that wraps; a hint under a check box sits under its text.
    component Small: Muted {
        property bool underCheck: false
        Layout.fillWidth: true
        Layout.leftMargin: underCheck ? 28 : 0
        size: 12
        wrapMode: Text.Wrap
    }

    // A check box with its hint under it.
    component HintCheck: ColumnLayout {
        property alias box: check
        property alias text: check.text
        property alias checked: check.checked
        property alias hint: hintText.text
        signal toggled()
        Layout.fillWidth: true
        spacing: 2
        VCheckBox {
            id: check
            onToggled: parent.toggled()
        }
        Small {
            id: hintText
            underCheck: true
        }
    }

    // A program or folder: its caption and current value (cut short, the whole value as its tip), then its
    // buttons: choosing, and going back to the automatic choice while one of the user's own is set.
    component ChooserRow: RowLayout {
        id: chooser
        property string caption
        property string value
        property string chooseText: "Choose…"
        property string resetText: "Automatic"
        property bool resetShown: false
        property bool buttonsEnabled: true
        signal choose()
        signal reset()
        Layout.fillWidth: true
        spacing: 8
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: chooser.caption
                color: Theme.TextPrimaryBrush
                font.pixelSize: 13
            }
            Muted {
                id: valueText
                Layout.fillWidth: true
                text: chooser.value
                size: 12
                elide: Text.ElideMiddle
                HoverHandler { id: valueHover }
                ToolTip.visible: valueHover.hovered && valueText.truncated
                ToolTip.text: chooser.value
            }
        }
        VButton {
            Layout.alignment: Qt.AlignVCenter
            text: chooser.chooseText
            enabled: chooser.buttonsEnabled
            onClicked: chooser.choose()
        }
        VButton {
            Layout.alignment: Qt.AlignVCenter
            text: chooser.resetText
            visible: chooser.resetShown
            enabled: chooser.buttonsEnabled
            onClicked: chooser.reset()
        }
    }

    // The row of one alternative program (StarNet2, DeepSNR).
    component ProgramBlock: ColumnLayout {
        id: block
        required property QtObject setting
        // The name the probe finds the row's note by.
        property string noteName: ""
        Layout.fillWidth: true
        spacing: 4
        ChooserRow {
            caption: block.setting.Heading
            value: block.setting.Text
            resetShown: block.setting.IsCustom
            onChoose: programDialog.ask(block.setting)
            onReset: block.setting.SetPathAsync("")
        }
        Small {
            objectName: block.noteName
            text: block.setting.Note
            visible: text !== ""
        }
    }

    // The content laid out at 100 % and scaled as a whole by the interface size.
    Item {
        id: scaler
        objectName: "Scaler"
        width: settingsWindow.width / settingsWindow.scaling
        height: settingsWindow.height / settingsWindow.scaling
        transformOrigin: Item.TopLeft
        scale: settingsWindow.scaling

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            ScrollView {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                ColumnLayout {
                    width: scroller.availableWidth - 44
                    x: 22
                    spacing: 16

                    Item { implicitHeight: 2 }

                    Section {
                        title: "DISPLAY"
                        rowSpacing: 12
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            Text {
                                Layout.fillWidth: true
                                text: "Interface size"
                                color: Theme.TextPrimaryBrush
                                font.pixelSize: 13
                            }
                            VComboBox {
                                objectName: "UiScaleBox"
                                font.pixelSize: 13
                                implicitHeight: 28
                                model: settingsWindow.viewModel.Layout.UiScaleOptions.map(scale => Math.round(scale * 100) + "%")
                                currentIndex: settingsWindow.viewModel.Layout.UiScaleOptions.indexOf(settingsWindow.viewModel.Layout.UiScale)
                                onActivated: index => settingsWindow.viewModel.Layout.UiScale = settingsWindow.viewModel.Layout.UiScaleOptions[index]
                            }
                        }
                        Text {
                            objectName: "UiScaleRefusal"
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: settingsWindow.viewModel.Layout.UiScaleRefusal
                            color: Theme.WarnBrush
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                        HintCheck {
                            box.objectName: "NightVisionCheck"
                            text: "Night vision (red only)"
                            hint: "Red-only interface for use at the telescope. Applies at the next start."
                            checked: settingsWindow.viewModel.Prompts.NightVisionSaved
                            onToggled: settingsWindow.viewModel.Prompts.ToggleNightVisionCommand.Run()
                        }
                        VCheckBox {
                            objectName: "WelcomeCheck"
                            text: "Show the welcome screen at start"
                            checked: settingsWindow.viewModel.Prompts.ShowWelcomeOnStartup
                            onToggled: settingsWindow.viewModel.Prompts.ShowWelcomeOnStartup = checked
                        }
                        VCheckBox {
                            objectName: "NextStepsCheck"
                            text: "Point to the Night report and Summary after a scan"
                            checked: settingsWindow.viewModel.Notices.ShowNextStepsSetting
                            onToggled: settingsWindow.viewModel.Notices.ShowNextStepsSetting = checked
                        }
                    }

                    Section {
                        title: "FILES"
                        rowSpacing: 14
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            VCheckBox {
                                objectName: "FitsViewerCheck"
                                text: "Open FITS files with Veldrin"
                                enabled: settingsWindow.viewModel.Settings.CanSwitchFitsViewer
                                checked: settingsWindow.viewModel.Settings.FitsViewerDefault
                                onToggled: settingsWindow.viewModel.Settings.ToggleFitsViewerCommand.Run()
                            }
                            Small {
                                underCheck: true
                                text: settingsWindow.viewModel.Settings.FitsViewerHelp
                            }
                            Small {
                                underCheck: true
                                color: Theme.C_C9D3DD
                                text: settingsWindow.viewModel.Settings.FitsViewerNote
                                visible: text !== ""
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            ChooserRow {
                                objectName: "TemporaryFolderRow"
                                caption: "Temporary files"
                                value: settingsWindow.viewModel.Settings.TemporaryFolderText
                                chooseText: "Change…"
                                resetText: "Default"
                                resetShown: settingsWindow.viewModel.Settings.TemporaryFolderIsCustom
                                buttonsEnabled: !settingsWindow.viewModel.Stack.IsStacking
                                onChoose: temporaryFolderDialog.openNear("")
                                onReset: settingsWindow.viewModel.Settings.SetTemporaryFolder("")
                            }
                            Small {
                                text: settingsWindow.viewModel.Settings.TemporaryFolderNote
                                visible: text !== ""
                            }
                            Small {
                                text: "A big GPU stack can need tens of gigabytes here while it runs."
                            }
                        }
                    }

                    Section {
                        title: "STACKING"
                        rowSpacing: 12
                        HintCheck {
                            text: "Reject outliers"
                            hint: "Drops satellite trails, cosmic rays and hot pixels."
                            checked: settingsWindow.viewModel.Settings.StackRejectOutliers
                            onToggled: settingsWindow.viewModel.Settings.StackRejectOutliers = checked
                        }
                        HintCheck {
                            text: "Keep stacks as files next to the frames"
                            hint: settingsWindow.viewModel.Settings.StackKeepText
                            checked: settingsWindow.viewModel.Settings.StackKeep
                            onToggled: settingsWindow.viewModel.Settings.StackKeep = checked
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    text: "Recent temporary stacks to keep"
                                    color: Theme.TextPrimaryBrush
                                    font.pixelSize: 13
                                }
                                Small { text: "Shown on the start screen after a restart." }
                            }
                            VComboBox {
                                objectName: "KeptStacksBox"
                                font.pixelSize: 13
                                implicitHeight: 28
                                model: settingsWindow.viewModel.Settings.KeptRecentStackChoices
                                currentIndex: settingsWindow.viewModel.Settings.KeptRecentStackChoices.indexOf(settingsWindow.viewModel.Settings.KeptRecentStacks)
                                onActivated: index => settingsWindow.viewModel.Settings.KeptRecentStacks = settingsWindow.viewModel.Settings.KeptRecentStackChoices[index]
                            }
                        }
                        HintCheck {
                            text: "Full resolution for color cameras"
                            hint: "Debayers at the sensor's full size: about four times the time and memory."
                            checked: settingsWindow.viewModel.Settings.StackFullResolution
                            onToggled: settingsWindow.viewModel.Settings.StackFullResolution = checked
                        }
                        VCheckBox {
                            text: "Show the build-up while stacking"
                            checked: settingsWindow.viewModel.Settings.StackBuildUp
                            onToggled: settingsWindow.viewModel.Settings.StackBuildUp = checked
                        }
                        VCheckBox {
                            text: settingsWindow.viewModel.Settings.StackGpuLabel
                            visible: settingsWindow.viewModel.Settings.HasGpuAccelerator
                            checked: settingsWindow.viewModel.Settings.StackUseGpu
                            onToggled: settingsWindow.viewModel.Settings.StackUseGpu = checked
                        }
                    }

                    Section {
                        title: "ANALYSIS"
                        rowSpacing: 12
                        HintCheck {
                            box.objectName: "MetricsCheck"
                            text: "Calculate metrics when scanning"
                            hint: "Off, a scan only reads headers, which is much faster."
                            checked: settingsWindow.viewModel.Scan.CalculateMetrics
                            onToggled: settingsWindow.viewModel.Scan.CalculateMetrics = checked
                        }
                        HintCheck {
                            box.objectName: "LoadStoredScansAtStartCheck"
                            text: "Load every stored scan at start"
                            hint: "Off, a folder's stored scans load when you open it."
                            checked: settingsWindow.viewModel.Settings.LoadStoredScansAtStart
                            onToggled: settingsWindow.viewModel.Settings.LoadStoredScansAtStart = checked
                        }
                    }

                    Section {
                        title: "RC-ASTRO"
                        rowSpacing: 6
                        ChooserRow {
                            caption: "Command-line program"
                            value: settingsWindow.viewModel.Settings.RcAstroText
                            resetShown: settingsWindow.viewModel.Settings.RcAstroIsCustom
                            onChoose: programDialog.ask(settingsWindow.viewModel.Settings.RcAstroSetting)
                            onReset: settingsWindow.viewModel.Settings.SetRcAstroPathAsync("")
                        }
                        Small {
                            objectName: "RcAstroRow"
                            text: settingsWindow.viewModel.Settings.RcAstroNote
                            visible: text !== ""
                        }
                        Small { text: "Runs BlurXTerminator, NoiseXTerminator and StarXTerminator." }
                    }

                    Section {
                        title: "GRAXPERT"
                        rowSpacing: 6
                        ChooserRow {
                            caption: "Program"
                            value: settingsWindow.viewModel.Settings.GraXpertText
                            resetShown: settingsWindow.viewModel.Settings.GraXpertIsCustom
                            onChoose: programDialog.ask(settingsWindow.viewModel.Settings.GraXpertSetting)
                            onReset: settingsWindow.viewModel.Settings.SetGraXpertPathAsync("")
                        }
                        Small {
                            objectName: "GraXpertRow"
                            text: settingsWindow.viewModel.Settings.GraXpertNote
                            visible: text !== ""
                        }
                        Small { text: "An alternative to Veldrin's own gradient fit." }
                    }

                    Section {
                        title: "STARNET2 AND DEEPSNR"
                        rowSpacing: 14
                        ProgramBlock { setting: settingsWindow.viewModel.Settings.StarNetSetting; noteName: "StarNetRow" }
                        ProgramBlock { setting: settingsWindow.viewModel.Settings.DeepSnrSetting; noteName: "DeepSnrRow" }
                        GridLayout {
                            columns: 2
                            rowSpacing: 8
                            columnSpacing: 12
                            Text {
                                Layout.alignment: Qt.AlignVCenter
                                text: "Remove stars with"
                                color: Theme.TextPrimaryBrush
                                font.pixelSize: 13
                            }
                            VComboBox {
                                objectName: "StarRemovalBox"
                                font.pixelSize: 13
                                Layout.minimumWidth: 230
                                model: settingsWindow.viewModel.Settings.StarRemovalChoices
                                currentIndex: settingsWindow.viewModel.Settings.StarRemovalIndex
                                onActivated: index => settingsWindow.viewModel.Settings.StarRemovalIndex = index
                            }
                            Text {
                                Layout.alignment: Qt.AlignVCenter
                                text: "Reduce noise with"
                                color: Theme.TextPrimaryBrush
                                font.pixelSize: 13
                            }
                            VComboBox {
                                objectName: "NoiseReductionBox"
                                font.pixelSize: 13
                                Layout.minimumWidth: 230
                                model: settingsWindow.viewModel.Settings.NoiseReductionChoices
                                currentIndex: settingsWindow.viewModel.Settings.NoiseReductionIndex
                                onActivated: index => settingsWindow.viewModel.Settings.NoiseReductionIndex = index
                            }
                        }
                        Small {
                            text: "Free alternatives to RC-Astro's tools, used when those are not available. They run on "
                                + "the processor, so a big picture takes a minute or two."
                        }
                    }

                    Section {
                        title: "ACCOUNT"
                        rowSpacing: 6
                        Small {
                            text: "The Orbisk server to sign in to (your observation log on the web). Left empty, "
                                + "Veldrin uses " + (settingsWindow.viewModel.Publish?.StandardAddress ?? "the build's")
                                + "."
                        }
                        VTextField {
                            objectName: "ServiceAddressField"
                            Layout.fillWidth: true
                            text: settingsWindow.viewModel.Settings.ServiceAddress
                            placeholderText: settingsWindow.viewModel.Publish?.StandardAddress ?? ""
                            onEditingFinished: settingsWindow.viewModel.Settings.SetServiceAddress(text)
                        }
                        Small {
                            objectName: "ServiceAddressNote"
                            text: settingsWindow.viewModel.Settings.ServiceAddressNote
                            visible: text !== ""
                        }
                    }

                    Section {
                        title: "STORED DATA"
                        rowSpacing: 8
                        Small { text: "Measurements are stored, so a rescan skips frames that have not changed." }
                        RowLayout {
                            spacing: 8
                            VButton {
                                id: forgetMissing
                                objectName: "ForgetMissingButton"
                                text: "Remove frames no longer on disk"
                                enabled: !settingsWindow.viewModel.Store.IsCleaningCache
                                ToolTip.visible: hovered
                                ToolTip.text: "Checks every stored frame and forgets the ones whose file is gone. "
                                    + "Frames on a drive that is not connected now are left alone."
                                onClicked: settingsWindow.viewModel.Store.ForgetMissingScansCommand.Run()
                            }
                            VButton {
                                objectName: "ForgetAllButton"
                                kind: "danger"
                                text: "Forget all stored scans"
                                onClicked: {
                                    settingsWindow.viewModel.Prompts.AskNextIn("settings")
                                    settingsWindow.viewModel.Store.ForgetScanCacheCommand.Run()
                                }
                            }
                        }
                    }

                    Item { implicitHeight: 12 }
                }
            }

            // The footer.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: footer.implicitHeight + 20
                color: Theme.C_0E131B
                Rectangle { width: parent.width; height: 1; color: Theme.C_1B212B }
                RowLayout {
                    id: footer
                    anchors.fill: parent
                    anchors.leftMargin: 22
                    anchors.rightMargin: 22
                    Muted {
                        Layout.fillWidth: true
                        text: "Changes are saved as you make them."
                        size: 12
                    }
                    VButton {
                        objectName: "SettingsCloseButton"
                        text: "Close"
                        Layout.minimumWidth: 90
                        onClicked: settingsWindow.close()
                    }
                }
            }
        }

        // The question "Forget all stored scans" asks is answered here, where it was asked.
        ConfirmCard {
            anchors.fill: parent
            viewModel: settingsWindow.viewModel
            window: "settings"
        }
    }

    VOpenDialog {
        id: programDialog
        property QtObject row
        function ask(setting) {
            row = setting
            title = setting.DialogTitle
            open()
        }
        onChosen: file => {
            const path = settingsWindow.localPath(file)
            if (path !== "" && row)
                row.SetPathAsync(path)
        }
    }

    VFolderDialog {
        id: temporaryFolderDialog
        title: "Choose the folder for temporary files (on a disk with plenty of room)"
        onChosen: (folder) => {
            const path = settingsWindow.localPath(folder)
            if (path !== "")
                settingsWindow.viewModel.Settings.SetTemporaryFolder(path)
        }
    }
}
