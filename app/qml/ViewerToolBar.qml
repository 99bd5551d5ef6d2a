import QtQuick
import QtQuick.Controls
import Veldrin

// The viewer's tool bar in its top left corner: Edit…, Workflows…, Mosaic…, the Stacks pop-up, the Save menu, Open with, the toggles of the floating display
// (histogram and stretch) and header panels, and the comparison of two stacks of the shown session.
Hud {
    id: bar
    required property QtObject viewModel
    required property QtObject controller
    // The room the viewer leaves it: the buttons wrap onto a second line rather than run under the floating panels.
    property real maximumWidth: Infinity

    objectName: "ViewerToolBar"
    implicitWidth: Math.max(buttons.childrenRect.width, compareGroup.visible ? compareGroup.implicitWidth : 0)
                   + 2 * padding

    // The compare group takes a line of its own under the buttons, and its toggles one more under the stacks it
    // compares where the viewer is narrower still, so the bar stays inside a narrow viewer.
    Column {
        spacing: 3
        Flow {
            id: buttons
            spacing: 3
            width: Math.max(0, bar.maximumWidth - 2 * bar.padding)
            VButton {
                objectName: "EditButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 7
                rightPadding: 7
                font.pixelSize: 11
                text: "Edit\u2026"
                visible: bar.viewModel.Edit.CanEdit
                ToolTip.visible: hovered
                ToolTip.text: "Stretch, curves, color, sharpen and denoise this picture; take its stars out to stretch the nebulosity alone, or lay other stars over it"
                onClicked: bar.viewModel.Edit.AskToEdit()
            }
            // Shown disabled, its tip saying why, when too few frames of a filter keep the target's pictures back;
            // the tip is the holder's, as a disabled button takes no hover.
            Item {
                implicitWidth: workflowButton.implicitWidth
                implicitHeight: workflowButton.implicitHeight
                visible: bar.viewModel.HandOffs.HasWorkflows || bar.viewModel.HandOffs.WorkflowsReason !== ""
                ToolTip.visible: workflowHover.hovered
                ToolTip.text: workflowButton.enabled
                    ? "Workflows for this target: for example RGB with Ha, or narrowband with the RGB stars, as steps you can see, set and run one by one"
                    : bar.viewModel.HandOffs.WorkflowsReason
                HoverHandler { id: workflowHover }
                VButton {
                    id: workflowButton
                    objectName: "WorkflowButton"
                    focusPolicy: Qt.TabFocus
                    implicitHeight: 22
                    topPadding: 1
                    bottomPadding: 1
                    leftPadding: 7
                    rightPadding: 7
                    font.pixelSize: 11
                    text: "Workflows\u2026"
                    enabled: bar.viewModel.HandOffs.HasWorkflows
                    onClicked: bar.controller.OpenWorkflows()
                }
            }
            VButton {
                objectName: "MosaicButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 7
                rightPadding: 7
                font.pixelSize: 11
                text: "Mosaic\u2026"
                visible: bar.viewModel.Edit.ShowMosaicAndOpenWith
                ToolTip.visible: hovered
                ToolTip.text: "Mosaic Stitcher: align, background-equalize, and multi-band blend multiple stacked FITS/XISF panels into a wide-field mosaic"
                onClicked: bar.controller.OpenMosaic()
            }
            VButton {
                id: stacksButton
                objectName: "StacksButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 7
                rightPadding: 7
                font.pixelSize: 11
                text: "Stacks"
                ToolTip.visible: hovered && !stacksMenu.visible
                ToolTip.text: "The stacks of this target, or all of them: click one to show it, right-click to remove it. To make one, right-click a session, filter or target in the list on the left."
                contentItem: Row {
                    spacing: 5
                    Icon {
                        width: 13
                        height: 13
                        strokeWidth: 2.3
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.stack
                        colour: stacksButton.foreground
                    }
                    Text { text: stacksButton.text; font: stacksButton.font; color: stacksButton.foreground; anchors.verticalCenter: parent.verticalCenter }
                    Icon {
                        width: 10
                        height: 10
                        strokeWidth: 2.6
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.chevronDown
                        colour: stacksButton.foreground
                    }
                }
                onClicked: stacksMenu.visible ? stacksMenu.close() : stacksMenu.openUnder(stacksButton)

                StacksMenu {
                    id: stacksMenu
                    viewModel: bar.viewModel
                    controller: bar.controller
                }
            }
            VButton {
                id: saveMenuButton
                objectName: "SaveMenuButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 7
                rightPadding: 7
                font.pixelSize: 11
                text: "Save"
                enabled: bar.viewModel.Save.HasPicture
                // The tip gives way to the menu it opens.
                ToolTip.visible: hovered && !saveMenu.visible
                ToolTip.text: "Save or copy the picture, or save the stack"
                contentItem: Row {
                    spacing: 5
                    Icon {
                        width: 13
                        height: 13
                        strokeWidth: 2.3
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.save
                        colour: saveMenuButton.foreground
                    }
                    Text { text: saveMenuButton.text; font: saveMenuButton.font; color: saveMenuButton.foreground; anchors.verticalCenter: parent.verticalCenter }
                    Icon {
                        width: 10
                        height: 10
                        strokeWidth: 2.6
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.chevronDown
                        colour: saveMenuButton.foreground
                    }
                }
                onClicked: saveMenu.visible ? saveMenu.close() : saveMenu.openUnder(saveMenuButton)

                SaveMenu {
                    id: saveMenu
                    viewModel: bar.viewModel
                }
            }
            VButton {
                id: openWithButton
                objectName: "OpenWithButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 7
                rightPadding: 7
                font.pixelSize: 11
                text: "Open with"
                visible: bar.viewModel.Edit.ShowMosaicAndOpenWith
                enabled: bar.viewModel.Save.HasPicture
                ToolTip.visible: hovered && !openWithMenu.visible
                ToolTip.text: "Open the stack, or the frame on screen, in PixInsight or Siril"
                contentItem: Row {
                    spacing: 5
                    Text { text: openWithButton.text; font: openWithButton.font; color: openWithButton.foreground; anchors.verticalCenter: parent.verticalCenter }
                    Icon {
                        width: 10
                        height: 10
                        strokeWidth: 2.6
                        anchors.verticalCenter: parent.verticalCenter
                        path: Icons.chevronDown
                        colour: openWithButton.foreground
                    }
                }
                onClicked: openWithMenu.visible ? openWithMenu.close() : openWithMenu.openUnder(openWithButton)

                OpenWithMenu {
                    id: openWithMenu
                    viewModel: bar.viewModel
                }
            }
            SegToggle {
                objectName: "AnnotateToggle"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                font.pixelSize: 11
                text: bar.viewModel.Sky.IsMeasuringForSky ? "Annotate\u2026" : "Annotate"
                enabled: bar.viewModel.Sky.CanAnnotate || bar.viewModel.Sky.ShowSky
                checked: bar.viewModel.Sky.ShowSky
                onToggled: bar.viewModel.Sky.ShowSky = checked
                ToolTip.visible: hovered
                ToolTip.text: bar.viewModel.Sky.HasSkyData ? "Draw the sky over the picture: objects, stars, the grid"
                    : "Find where the frame points, then draw the sky over it"
            }
            VButton {
                id: skyMenuButton
                objectName: "AnnotateMenuButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                topPadding: 1
                bottomPadding: 1
                leftPadding: 5
                rightPadding: 5
                // With a sky to draw, or a picture its menu's "Solve" can give one.
                enabled: bar.viewModel.Sky.HasSkyData || bar.viewModel.Sky.CanSolve
                ToolTip.visible: hovered && !skyMenu.visible
                ToolTip.text: "What the annotations draw"
                contentItem: Icon {
                    width: 10
                    height: 10
                    strokeWidth: 2.6
                    path: Icons.chevronDown
                    colour: skyMenuButton.foreground
                }
                onClicked: skyMenu.visible ? skyMenu.close() : skyMenu.openUnder(skyMenuButton)

                SkyMenu {
                    id: skyMenu
                    viewModel: bar.viewModel
                }
            }
            SegToggle {
                objectName: "HistogramToggle"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                font.pixelSize: 11
                iconPath: Icons.metrics
                text: "Histogram"
                checked: bar.viewModel.Preview.DisplayPanelOpen
                onToggled: bar.viewModel.Preview.DisplayPanelOpen = checked
                ToolTip.visible: hovered
                ToolTip.text: "Histogram, with stretch controls"
            }
            SegToggle {
                objectName: "HeaderToggle"
                focusPolicy: Qt.TabFocus
                implicitHeight: 22
                font.pixelSize: 11
                iconPath: Icons.table
                text: "Header"
                checked: bar.viewModel.Header.HeaderOpen
                onToggled: bar.viewModel.Header.HeaderOpen = checked
                ToolTip.visible: hovered
                ToolTip.text: "The file's header"
            }
        }
        Flow {
            id: compareGroup
            objectName: "StackCompareGroup"
            // Both parts share a line's height, so each centres its items as one row would.
            readonly property real lineHeight: Math.max(comparedStacks.implicitHeight, compareToggles.implicitHeight)
            width: buttons.width
            spacing: 4
            visible: bar.viewModel.ShownStack.StackShown && bar.viewModel.StoredStacks.CanBlinkStacks
            Row {
                id: comparedStacks
                height: compareGroup.lineHeight
                spacing: 4
                VComboBox {
                    objectName: "StackABox"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitHeight: 28
                    font.pixelSize: 12
                    model: bar.viewModel.Stack.StackSetNames
                    currentIndex: bar.viewModel.StoredStacks.StackBlinkA
                    onActivated: index => bar.viewModel.StoredStacks.SetBlinkPair(index, bar.viewModel.StoredStacks.StackBlinkB)
                    ToolTip.visible: hovered
                    ToolTip.text: "Stack A"
                }
                VButton {
                    objectName: "StackSwapButton"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.TabFocus
                    implicitHeight: 22
                    text: "\u21c4"
                    onClicked: bar.viewModel.StoredStacks.SwapBlinkPair()
                    ToolTip.visible: hovered
                    ToolTip.text: "Swap A and B"
                }
                VComboBox {
                    objectName: "StackBBox"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitHeight: 28
                    font.pixelSize: 12
                    model: bar.viewModel.Stack.StackSetNames
                    currentIndex: bar.viewModel.StoredStacks.StackBlinkB
                    onActivated: index => bar.viewModel.StoredStacks.SetBlinkPair(bar.viewModel.StoredStacks.StackBlinkA, index)
                    ToolTip.visible: hovered
                    ToolTip.text: "Stack B"
                }
            }
            Row {
                id: compareToggles
                height: compareGroup.lineHeight
                spacing: 4
                // The three checks follow the view model only: a click asks, the state it sets shows.
                SegToggle {
                    objectName: "StackBlinkToggle"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.TabFocus
                    checkable: false
                    implicitHeight: 22
                    font.pixelSize: 11
                    text: "Blink"
                    checked: bar.viewModel.Compare.StackBlinking
                    onClicked: bar.viewModel.Compare.ToggleStackBlink()
                    ToolTip.visible: hovered
                    ToolTip.text: "Flip the picture between A and B to see what the extra frames change (B; Space or Esc stops)"
                }
                SegToggle {
                    objectName: "StackSliderToggle"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.TabFocus
                    checkable: false
                    implicitHeight: 22
                    font.pixelSize: 11
                    text: "Slider"
                    checked: bar.viewModel.Compare.StackSplitVisible
                    onClicked: bar.viewModel.Compare.ToggleStackSplit()
                    ToolTip.visible: hovered
                    ToolTip.text: "A on the left, B on the right of a divider you drag over the picture"
                }
                SegToggle {
                    objectName: "StackDiffToggle"
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.TabFocus
                    checkable: false
                    implicitHeight: 22
                    font.pixelSize: 11
                    text: "Difference"
                    checked: bar.viewModel.Compare.StackDiffShown
                    onClicked: bar.viewModel.Compare.ToggleStackDiff()
                    ToolTip.visible: hovered
                    ToolTip.text: "B minus A on the same pixels: amber where B is brighter, blue where it is dimmer"
                }
                // Why the difference could not be shown (two stacks of different sizes, say).
                Text {
                    objectName: "StackDiffProblem"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text.length > 0
                    width: Math.min(implicitWidth, 420)
                    elide: Text.ElideRight
                    text: bar.viewModel.Compare.DifferenceProblem
                    color: Theme.WarnBrush
                    font.pixelSize: 11
                    HoverHandler { id: diffProblemHover }
                    ToolTip.visible: diffProblemHover.hovered && truncated
                    ToolTip.text: text
                }
            }
        }
    }
}
