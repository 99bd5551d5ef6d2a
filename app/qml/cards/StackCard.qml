import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// Where a stack is settled before it runs: which frames of the session go in, the options, then the run with its
// phase and bar, and its cancel. A click beside the card does nothing; Esc closes it, or cancels a running stack.
ModalCard {
    id: stack
    required property QtObject viewModel
    readonly property QtObject panel: viewModel.Stack

    shown: panel.StackVisible
    cardName: "StackCard"
    cardWidth: 800
    padding: 24
    // Built between frames once there are frames it could stack, so its first opening does not build it.
    ahead: viewModel.Frames.HasResults

    deferred: Component {
        ColumnLayout {
            id: content
            anchors.fill: parent
            spacing: 14

            // The keyboard starts on Stack, so Space runs it; Tab goes round the card's own controls (the window's
            // key filter keeps it there). Closed, the card hands the focus back to what had it.
            property Item before: null
            function enter() {
                before = stack.Window.activeFocusItem
                runButton.forceActiveFocus(Qt.TabFocusReason)
            }
            Component.onCompleted: if (stack.shown) enter()
            Connections {
                target: stack
                function onShownChanged() {
                    if (stack.shown)
                        content.enter()
                    else if (content.before && content.before.visible)
                        content.before.forceActiveFocus(Qt.OtherFocusReason)
                }
            }
            VText {
                text: "Stack preview"
                size: 18
                font.weight: Font.Bold
            }
            VText {
                objectName: "StackSummaryText"
                Layout.fillWidth: true
                text: stack.panel.StackSummary
                color: Theme.C_C9D3DD
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                SectionLabel { text: "FRAMES TO STACK" }
                VComboBox {
                    objectName: "StackFrameSetBox"
                    Layout.fillWidth: true
                    enabled: !stack.panel.IsStacking
                    model: stack.panel.StackFrameSetChoices
                    currentIndex: stack.panel.StackFrameSet
                    onActivated: index => stack.panel.StackFrameSet = index
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: "Stack the good frames, then the same session with the rejected ones added (or only "
                        + "the rejected), and compare the stacks to see what the bad frames cost or give. To stack "
                        + "frames you pick yourself, select them in the list with Ctrl or Shift held (or right-click "
                        + "a whole filter in the list on the left) and choose to stack them."
                }
                RowLayout {
                    visible: stack.viewModel.Compare.CanCompareStacks
                    spacing: 8
                    VButton {
                        objectName: "CompareStacksButton"
                        text: "Compare stacks"
                        enabled: !stack.viewModel.Compare.IsComparingStacks
                        onClicked: stack.viewModel.Compare.CompareStacks()
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "Measure this session's stacks (good, all, rejected frames) and show how the "
                            + "other frames change depth and sharpness"
                    }
                }
                TextEdit {
                    objectName: "StackComparisonText"
                    Layout.fillWidth: true
                    visible: stack.viewModel.Compare.HasStackComparison
                    text: stack.viewModel.Compare.StackComparison
                    readOnly: true
                    selectByMouse: true
                    color: Theme.C_C9D3DD
                    selectionColor: Theme.AccentBrush
                    font.pixelSize: 12
                    font.family: "monospace"
                    wrapMode: TextEdit.NoWrap
                }
            }
            StackMastersBlock {
                masters: stack.viewModel.Masters
                busy: stack.panel.IsStacking
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                SectionLabel {
                    Layout.bottomMargin: 4
                    text: "OPTIONS"
                }
                VCheckBox {
                    objectName: "StackRejectCheck"
                    Layout.minimumHeight: 28
                    enabled: !stack.panel.IsStacking
                    text: "Reject outliers"
                    checked: stack.panel.StackRejectOutliers
                    onToggled: stack.panel.StackRejectOutliers = checked
                    ToolTip.visible: hovered
                    ToolTip.text: "Removes satellite trails, cosmic rays and hot pixels."
                }
                VCheckBox {
                    objectName: "StackKeepCheck"
                    Layout.minimumHeight: 28
                    enabled: !stack.panel.IsStacking
                    text: "Save the stack next to the frames"
                    checked: stack.panel.StackKeep
                    onToggled: stack.panel.StackKeep = checked
                    ToolTip.visible: hovered
                    ToolTip.text: stack.panel.StackKeepText
                }
                VCheckBox {
                    objectName: "StackFullResolutionCheck"
                    Layout.minimumHeight: 28
                    enabled: !stack.panel.IsStacking
                    text: "Full resolution (color cameras)"
                    checked: stack.panel.StackFullResolution
                    onToggled: stack.panel.StackFullResolution = checked
                    ToolTip.visible: hovered
                    ToolTip.text: "Full sensor size instead of 2 × 2 super-pixels: about 4× the time and memory."
                }
                Text {
                    objectName: "StackFullResolutionNote"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    wrapMode: Text.WordWrap
                    text: stack.panel.StackFullResolutionNote
                    color: Theme.TextMutedBrush
                    font.pixelSize: 11
                }
                VCheckBox {
                    objectName: "StackBuildUpCheck"
                    Layout.minimumHeight: 28
                    enabled: !stack.panel.IsStacking
                    text: "Show the build-up"
                    checked: stack.panel.StackBuildUp
                    onToggled: stack.panel.StackBuildUp = checked
                    ToolTip.visible: hovered
                    ToolTip.text: "Watch the stack grow, and replay it afterwards."
                }
                VCheckBox {
                    objectName: "StackGpuCheck"
                    Layout.minimumHeight: 28
                    visible: stack.panel.HasGpuAccelerator
                    enabled: !stack.panel.IsStacking
                    text: stack.panel.StackGpuLabel
                    checked: stack.panel.StackUseGpu
                    onToggled: stack.panel.StackUseGpu = checked
                    ToolTip.visible: hovered
                    ToolTip.text: "Calibration, alignment and stacking run on the graphics card."
                }
            }
            // Where a graphics-card stack keeps its aligned frames while it runs.
            ColumnLayout {
                objectName: "StackTemporaryFiles"
                Layout.fillWidth: true
                visible: stack.panel.HasGpuAccelerator
                spacing: 3
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    VText {
                        Layout.alignment: Qt.AlignVCenter
                        text: "Temporary files"
                        size: 12
                    }
                    Muted {
                        objectName: "StackTemporaryFolderText"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: stack.viewModel.Settings.TemporaryFolderText
                        size: 12
                        elide: Text.ElideRight
                        HoverHandler { id: temporaryHover }
                        ToolTip.visible: temporaryHover.hovered
                        ToolTip.text: text
                    }
                    VButton {
                        objectName: "StackTemporaryChangeButton"
                        enabled: !stack.panel.IsStacking
                        text: "Change…"
                        size: 11
                        leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                        ToolTip.visible: hovered
                        ToolTip.text: "Choose a folder on a disk with room: a big GPU stack keeps its aligned frames there while it runs"
                        onClicked: temporaryFolderDialog.openNear(stack.viewModel.Settings.TemporaryFolderText)
                    }
                    VButton {
                        objectName: "StackTemporaryDefaultButton"
                        visible: stack.viewModel.Settings.TemporaryFolderIsCustom
                        enabled: !stack.panel.IsStacking
                        text: "Default"
                        size: 11
                        leftPadding: 9; rightPadding: 9; topPadding: 2; bottomPadding: 2
                        ToolTip.visible: hovered
                        ToolTip.text: "Use the system's temporary folder again"
                        onClicked: stack.viewModel.Settings.SetTemporaryFolder("")
                    }
                }
                Muted {
                    objectName: "StackTemporaryFolderNote"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: stack.viewModel.Settings.TemporaryFolderNote
                    size: 11
                    wrapMode: Text.Wrap
                }
                VFolderDialog {
                    id: temporaryFolderDialog
                    objectName: "StackTemporaryFolderDialog"
                    title: "Choose a folder for the temporary files"
                    onChosen: folder => {
                        if (folder.toString().startsWith("file:"))
                            stack.viewModel.Settings.SetTemporaryFolder(decodeURIComponent(folder.toString().replace(/^file:\/\//, "")))
                    }
                }
            }
            Text {
                objectName: "StackProblemText"
                Layout.fillWidth: true
                visible: stack.panel.StackProblem !== ""
                text: stack.panel.StackProblem
                color: Theme.BadBrush
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            ColumnLayout {
                Layout.fillWidth: true
                visible: stack.panel.IsStacking
                spacing: 4
                ProgressBar {
                    objectName: "StackProgressBar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 6
                    from: 0
                    to: 1
                    value: stack.panel.StackProgress
                }
                Muted {
                    objectName: "StackPhaseText"
                    Layout.fillWidth: true
                    text: stack.panel.StackPhase
                    size: 12
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                Layout.topMargin: 4
                spacing: 8
                VButton {
                    objectName: "StackCancelButton"
                    visible: stack.panel.IsStacking
                    text: "Cancel"
                    onClicked: stack.panel.CancelStack()
                }
                VButton {
                    objectName: "StackCloseButton"
                    visible: !stack.panel.IsStacking
                    text: "Close"
                    onClicked: stack.panel.CloseStack()
                }
                VButton {
                    id: runButton
                    objectName: "StackRunButton"
                    kind: "accent"
                    Layout.minimumWidth: 110
                    enabled: !stack.panel.IsStacking
                    text: "Stack"
                    onClicked: stack.panel.RunStack()
                }
            }
        }
    }
}
