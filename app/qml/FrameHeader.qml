import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The shown frame's header: its name and path with the verdict buttons and pill, or, while a stack is shown, the
// stack's title and detail with its badge and the way back to the frame. A stack's note goes under its title when
// the viewer is too narrow for both on one line, so that neither is drawn over the other; there the set tabs go on a
// line of their own when the note is still too wide, so that the header never widens the viewer below it.
GridLayout {
    id: frameHeader
    required property QtObject viewModel
    required property QtObject controller
    readonly property QtObject row: viewModel.Frames.SelectedRow
    readonly property QtObject shownStack: viewModel.ShownStack
    readonly property bool stackShown: shownStack.StackShown
    // The room a title keeps beside the note before the note moves under it (a longer title is elided).
    readonly property real titleRoom: Math.min(titleColumn.implicitWidth, 200)
    readonly property bool noteUnder: stackShown && width < titleRoom + columnSpacing + stackNote.lineWidth
    columns: noteUnder ? 1 : 3
    columnSpacing: 8
    rowSpacing: 4

    ColumnLayout {
        id: titleColumn
        Layout.fillWidth: true
        spacing: 1
        Text {
            objectName: "FrameTitle"
            Layout.fillWidth: true
            text: frameHeader.stackShown ? frameHeader.shownStack.ShownStackTitle
                : frameHeader.row ? frameHeader.row.Name : ""
            color: Theme.TextPrimaryBrush
            font.pixelSize: 13
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Muted {
            objectName: "FramePath"
            Layout.fillWidth: true
            text: frameHeader.stackShown ? frameHeader.shownStack.ShownStackDetail
                : frameHeader.row ? frameHeader.row.FullPath : ""
            elide: Text.ElideRight
        }
    }

    // The stacked-preview note: the badge, the frames left out and the way back, then the set tabs. Under the title
    // it takes the header's width and no more than one line of it, the tabs wrapping; beside the title it keeps that
    // one line.
    Flow {
        id: stackNote
        objectName: "StackNote"
        // Its width on one line (a Flow's own implicit width is that of its widest line once it wraps), summed in
        // the Flow's order and rounded up, so that a line given just that width never wraps on a rounding.
        readonly property real lineWidth: {
            let width = stackFacts.width
            for (let i = 0; i < stackTabs.count; ++i)
                width = width + spacing + (stackTabs.itemAt(i)?.width ?? 0)
            return Math.ceil(width)
        }
        Layout.alignment: frameHeader.noteUnder ? Qt.AlignLeft : Qt.AlignVCenter
        Layout.fillWidth: frameHeader.noteUnder
        Layout.minimumWidth: 0
        Layout.preferredWidth: lineWidth
        Layout.maximumWidth: lineWidth
        visible: frameHeader.stackShown
        spacing: 8

        Row {
            id: stackFacts
            // A Flow aligns the tops of a line; as tall as a tab, the row centres its items on the tabs' middle.
            height: Math.max(implicitHeight, stackTabs.count > 0 ? stackTabs.itemAt(0)?.height ?? 0 : 0)
            spacing: 8
            Rectangle {
                objectName: "StackBadge"
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 20
                height: badgeText.implicitHeight + 6
                radius: 9
                color: frameHeader.shownStack.ShownStackSoft
                border.color: frameHeader.shownStack.ShownStackAccent
                border.width: 1
                ToolTip.visible: badgeHover.hovered
                ToolTip.text: "This is a stacked preview, not one of your frames: it has no verdict to approve or reject. "
                    + "The color says which frames it is made of - green good, amber all, red rejected only"
                HoverHandler { id: badgeHover }
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: frameHeader.shownStack.ShownStackBadge
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: frameHeader.shownStack.ShownStackAccent
                }
            }
            // The frames the stack left out, each with the engine's reason, behind a link.
            Text {
                objectName: "StackNotUsedLink"
                anchors.verticalCenter: parent.verticalCenter
                visible: frameHeader.shownStack.StackNotUsed.length > 0
                text: frameHeader.shownStack.StackNotUsedText
                color: Theme.WarnBrush
                font.pixelSize: 11
                font.underline: true
                TapHandler { onTapped: notUsedFlyout.open() }
                Popup {
                    id: notUsedFlyout
                    y: parent.height + 4
                    padding: 10
                    background: Rectangle {
                        color: Theme.C_151A23
                        border.color: Theme.PanelBorderBrush
                        radius: 6
                    }
                    Column {
                        spacing: 4
                        Text {
                            objectName: "StackNotUsedRemedy"
                            visible: text.length > 0
                            width: 420
                            wrapMode: Text.WordWrap
                            text: frameHeader.shownStack.StackNotUsedRemedy
                            color: Theme.WarnBrush
                            font.pixelSize: 11
                        }
                        Repeater {
                            model: frameHeader.shownStack.StackNotUsed
                            Text {
                                required property string modelData
                                objectName: "StackNotUsedLine"
                                text: modelData
                                color: Theme.TextPrimaryBrush
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
            VButton {
                objectName: "BackFromStackButton"
                focusPolicy: Qt.NoFocus
                font.pixelSize: 11
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                text: frameHeader.shownStack.BackFromStackText
                ToolTip.visible: hovered
                ToolTip.text: frameHeader.shownStack.BackFromStackTip
                onClicked: frameHeader.shownStack.ShowFrame()
            }
        }
        // One tab per frame set of the session: its stored stack's frames, the one on screen marked.
        Repeater {
            id: stackTabs
            model: frameHeader.viewModel.StoredStacks.StackTabs
            delegate: SegToggle {
                required property var modelData
                objectName: "StackTab"
                kind: "tab"
                focusPolicy: Qt.NoFocus
                font.pixelSize: 11
                text: modelData.Text
                enabled: modelData.Exists
                checked: modelData.IsShown
                onClicked: frameHeader.viewModel.StoredStacks.SelectStackSet(String(modelData.Set))
            }
        }
    }

    // The frame actions: while a frame is selected and shown (not a stack), outside viewer mode. Every button keeps
    // its place whatever the verdict: Auto's room is kept while it is hidden and the pill has the room of its
    // widest text, so a second click never lands on another button. In a narrow viewer "Back to stack" goes on a
    // second line rather than push the viewer under the inspector.
    Flow {
        id: frameActions
        objectName: "FrameActions"
        readonly property real lineWidth:
            Math.ceil(verdictRow.width + (backToStack.visible ? spacing + backToStack.width : 0))
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: true
        Layout.minimumWidth: verdictRow.width
        Layout.preferredWidth: lineWidth
        Layout.maximumWidth: lineWidth
        visible: frameHeader.row !== null && !frameHeader.stackShown && !frameHeader.viewModel.Frames.ViewerMode
        spacing: 6

        Row {
            id: verdictRow
            spacing: 6
            // Approve and Reject, disabled while the frames they would act on take no verdict.
            Item {
                id: verdictButtons
                readonly property string refusal: frameHeader.controller.VerdictRefusal
                width: pair.width
                height: pair.height
                Row {
                    id: pair
                    spacing: 6
                    VButton {
                        objectName: "ApproveButton"
                        focusPolicy: Qt.NoFocus
                        enabled: verdictButtons.refusal === ""
                        font.pixelSize: 11
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 2
                        bottomPadding: 2
                        text: "Approve"
                        ToolTip.visible: hovered
                        ToolTip.text: "Mark this frame good whatever the checks say (W)"
                        onClicked: frameHeader.viewModel.Frames.ApproveFrameCommand.Run()
                    }
                    VButton {
                        objectName: "RejectButton"
                        focusPolicy: Qt.NoFocus
                        enabled: verdictButtons.refusal === ""
                        font.pixelSize: 11
                        leftPadding: 8
                        rightPadding: 8
                        topPadding: 2
                        bottomPadding: 2
                        text: "Reject"
                        ToolTip.visible: hovered
                        ToolTip.text: "Mark this frame rejected whatever the checks say (S)"
                        onClicked: frameHeader.viewModel.Frames.RejectFrameCommand.Run()
                    }
                }
                // A disabled button sees no pointer, so a cover over the pair says why while they are disabled.
                Item {
                    objectName: "VerdictRefusal"
                    anchors.fill: parent
                    visible: verdictButtons.refusal !== ""
                    ToolTip.visible: refusalHover.hovered
                    ToolTip.text: verdictButtons.refusal
                    HoverHandler { id: refusalHover }
                }
            }
            Item {
                objectName: "AutoSlot"
                width: autoButton.implicitWidth
                height: autoButton.implicitHeight
                anchors.verticalCenter: parent.verticalCenter
                VButton {
                    id: autoButton
                    objectName: "AutoButton"
                    anchors.fill: parent
                    focusPolicy: Qt.NoFocus
                    visible: frameHeader.row !== null && frameHeader.row.IsManual
                    font.pixelSize: 11
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 2
                    bottomPadding: 2
                    text: "Auto"
                    ToolTip.visible: hovered
                    ToolTip.text: "Drop your mark and use the automatic verdict again (Q)"
                    onClicked: frameHeader.viewModel.Frames.ClearFrameVerdictCommand.Run()
                }
            }
            Item {
                width: Math.max(pill.width, frameHeader.controller.VerdictTextRoom(pillText.font) + 20)
                height: pill.height
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    id: pill
                    objectName: "VerdictPill"
                    readonly property string text: pillText.text
                    width: pillText.implicitWidth + 20
                    height: pillText.implicitHeight + 6
                    radius: 9
                    color: frameHeader.row ? frameHeader.controller.Colour(frameHeader.row.VerdictBackground)
                        : "transparent"
                    ToolTip.visible: pillHover.hovered
                    ToolTip.text: "✎ = set by you"
                    HoverHandler { id: pillHover }
                    Text {
                        id: pillText
                        anchors.centerIn: parent
                        text: frameHeader.row ? frameHeader.row.VerdictText : ""
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: frameHeader.row ? frameHeader.controller.Colour(frameHeader.row.VerdictForeground)
                            : Theme.TextPrimaryBrush
                    }
                }
            }
        }
        VButton {
            id: backToStack
            objectName: "BackToStackButton"
            visible: frameHeader.shownStack.CanReturnToStack
            focusPolicy: Qt.NoFocus
            font.pixelSize: 11
            text: "Back to stack"
            ToolTip.visible: hovered
            ToolTip.text: "Show this session's stack again (the one you were looking at)"
            onClicked: frameHeader.viewModel.StoredStacks.BackToStack()
        }
    }
}
