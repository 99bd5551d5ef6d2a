import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The chosen workflow's steps as cards by dependency level, in lanes chosen to fit the room, with the input links
// under them; scaled down (to three quarters at most) when the room is short. A card chooses its step (a chip
// chooses one of its variants), its "Use" box switches an optional step on or off.
Item {
    id: graph
    required property QtObject viewModel
    // The room the graph is fitted into.
    property real fitWidth: 0
    property real fitHeight: 0
    readonly property var layout: {
        viewModel.StepCards // the layout follows every change of the steps and the selection
        return viewModel.GraphFor(fitWidth, fitHeight)
    }
    // The card of the running (else the chosen) step moved to another step: it is to be scrolled into view, once
    // the new layout is placed. Its rectangle is in the graph's drawn (scaled) pixels.
    signal focusMoved(rect card)
    readonly property string focusStepId: layout.FocusStepId
    onFocusStepIdChanged: focusTimer.restart()
    // Told once the new layout is placed; several changes in a row tell the last one.
    Timer {
        id: focusTimer
        interval: 0
        onTriggered: graph.tellFocus()
    }
    function tellFocus() {
        const card = layout.FocusCard
        if (card)
            focusMoved(Qt.rect(card.X * layout.Scale, card.Y * layout.Scale, card.Width * layout.Scale,
                               card.Height * layout.Scale))
    }
    implicitWidth: layout.Width * layout.Scale
    implicitHeight: layout.Height * layout.Scale

    Item {
        width: graph.layout.Width
        height: graph.layout.Height
        scale: graph.layout.Scale
        transformOrigin: Item.TopLeft

        WorkflowEdgeLayer {
            objectName: "WorkflowEdgeLayer"
            anchors.fill: parent
            lanes: graph.layout.Lanes
            edges: graph.layout.Edges
        }
        Repeater {
            model: graph.layout.Cards
            delegate: AbstractButton {
                id: card
                required property var modelData
                objectName: "WorkflowCard"
                x: modelData.X
                y: modelData.Y
                width: 200
                height: 92
                text: modelData.Title
                checked: modelData.Selected
                opacity: modelData.Optional && !modelData.Enabled ? 0.55 : 1
                focusPolicy: Qt.NoFocus
                ToolTip.visible: hovered && modelData.Why !== ""
                ToolTip.text: modelData.Why
                onPressed: graph.viewModel.SelectedNodeId = modelData.Id
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                background: Rectangle {
                    radius: 9
                    color: card.checked ? Theme.C_1E2A3C : Theme.C_11151D
                    border.width: card.modelData.Running ? 2 : card.checked ? 2.5 : 1
                    border.color: card.modelData.Running ? Theme.C_E3B341 : Theme[card.modelData.Accent]
                }
                contentItem: ColumnLayout {
                    spacing: 3
                    RowLayout {
                        spacing: 6
                        Layout.fillWidth: true
                        Layout.leftMargin: 9
                        Layout.rightMargin: thumb.hasImage ? 83 : 9
                        Layout.topMargin: 7
                        Rectangle {
                            objectName: "WorkflowCardNumber"
                            radius: 7
                            color: Theme.C_1C2431
                            implicitWidth: Math.max(16, number.implicitWidth + 10)
                            implicitHeight: number.implicitHeight + 2
                            Layout.alignment: Qt.AlignTop
                            ToolTip.visible: numberHover.hovered
                            ToolTip.text: (card.modelData.Members.length > 1 ? "Run as steps " : "Runs as step ") +
                                          card.modelData.Number
                            HoverHandler { id: numberHover }
                            VText {
                                id: number
                                objectName: "WorkflowCardNumberText"
                                anchors.centerIn: parent
                                text: card.modelData.Number
                                size: 10
                                color: Theme.C_8B949E
                            }
                        }
                        VText {
                            text: card.modelData.Title
                            size: 13
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            Layout.maximumHeight: 38
                        }
                    }
                    RowLayout {
                        spacing: 5
                        Layout.leftMargin: 9
                        Rectangle { width: 8; height: 8; radius: 4; color: card.modelData.StateColour }
                        Label {
                            objectName: "WorkflowCardState"
                            text: card.modelData.StateText
                            color: card.modelData.StateColour
                            font.pixelSize: 11
                        }
                    }
                    Flow {
                        visible: card.modelData.Members.length > 1
                        spacing: 3
                        Layout.fillWidth: true
                        Layout.leftMargin: 9
                        Layout.rightMargin: 9
                        Layout.maximumHeight: 18
                        clip: true
                        Repeater {
                            model: card.modelData.Members
                            delegate: WorkflowCardChip {
                                required property var modelData
                                member: modelData
                                onPicked: id => graph.viewModel.SelectedNodeId = id
                            }
                        }
                    }
                    VCheckBox {
                        objectName: "WorkflowCardUse"
                        text: "Use"
                        font.pixelSize: 11
                        visible: card.modelData.Optional && card.modelData.Members.length <= 1
                        checked: card.modelData.Enabled
                        enabled: graph.viewModel.Idle && !card.modelData.Running
                        focusPolicy: Qt.NoFocus
                        padding: 0
                        leftPadding: 4
                        Layout.leftMargin: 9
                        ToolTip.visible: hovered
                        ToolTip.text: "Switch this step on or off"
                        onToggled: graph.viewModel.Toggle(card.modelData.Id)
                    }
                    ProgressBar {
                        visible: card.modelData.Running && card.modelData.Members.length <= 1
                        from: 0
                        to: 1
                        value: Math.max(graph.viewModel.Progress, 0)
                        indeterminate: !graph.viewModel.ProgressKnown
                        Layout.fillWidth: true
                        Layout.leftMargin: 9
                        Layout.rightMargin: 9
                        Layout.preferredHeight: 4
                    }
                    Item { Layout.fillHeight: true }
                }
                PictureItem {
                    id: thumb
                    objectName: "WorkflowCardThumb"
                    visible: hasImage
                    anchors.right: parent.right
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    width: 66
                    height: 46
                    fit: true
                    image: graph.viewModel.CardThumb(card.modelData.Id)
                }
            }
        }
    }
}
