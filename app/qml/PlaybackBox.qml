import QtQuick
import QtQuick.Controls
import Veldrin

// The playback box of the viewer: play the frames as a movie at one of three speeds, pin a reference and blink the
// shown frame against it (lined up on the stars or not), and blink a rejected frame against its session's best.
// The two toggles show what runs; a click asks, and a start that cannot happen springs back.
Hud {
    id: box
    required property QtObject viewModel
    required property QtObject playback
    readonly property QtObject preview: viewModel.Preview

    objectName: "PlaybackBox"
    visible: preview.ShowPlayback

    component Separator: Rectangle {
        width: 1
        height: 18
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.C_2A3340
    }

    Row {
        spacing: 3
        SegToggle {
            objectName: "PlayToggle"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            checkable: false
            checked: box.playback.IsPlaying
            text: "▶ Play"
            onClicked: box.playback.IsPlaying ? box.playback.StopPlayback() : box.playback.StartPlayback()
            ToolTip.visible: hovered
            ToolTip.text: "Play the frames as a movie to spot clouds or focus drift (Space)"
        }
        VComboBox {
            objectName: "SpeedBox"
            width: 92
            implicitHeight: 22
            focusPolicy: Qt.NoFocus
            model: ["Slow", "Normal", "Fast"]
            currentIndex: 1
            onActivated: index => box.playback.SetSpeed(index)
            ToolTip.visible: hovered
            ToolTip.text: "Playback speed"
        }
        Item {
            width: 9
            height: 22
            Separator { anchors.horizontalCenter: parent.horizontalCenter }
        }
        VButton {
            objectName: "PinRefButton"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            text: "Pin ref"
            onClicked: box.preview.SetReferenceCommand.Run()
            ToolTip.visible: hovered
            ToolTip.text: "Pin this frame as the blink reference"
        }
        // The tip shows on a disabled toggle too: a hover handler sees the pointer whatever the toggle's state.
        SegToggle {
            objectName: "BlinkToggle"
            kind: "blink"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            checkable: false
            checked: box.playback.IsBlinking
            enabled: box.preview.HasReference
            text: "Blink"
            onClicked: box.playback.IsBlinking ? box.playback.StopBlink() : box.playback.StartBlink()
            ToolTip.visible: blinkHover.hovered
            ToolTip.text: "Blink the reference and the selected frame (pin one first)"
            HoverHandler { id: blinkHover }
        }
        VCheckBox {
            objectName: "AlignToggle"
            implicitHeight: 22
            font.pixelSize: 11
            focusPolicy: Qt.NoFocus
            visible: box.preview.HasReference
            text: "Align"
            checked: box.preview.BlinkAligned
            onToggled: box.preview.BlinkAligned = checked
            ToolTip.visible: hovered
            ToolTip.text: "Line the reference up on its stars while blinking. Off: shows how the pointing moved."
        }
        VButton {
            objectName: "ClearRefButton"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            visible: box.preview.HasReference
            text: "✕"
            onClicked: box.playback.ClearReference()
            ToolTip.visible: hovered
            ToolTip.text: "Clear the reference"
        }
        Item {
            width: 9
            height: 22
            visible: box.preview.CanCompareWithBest
            Separator { anchors.horizontalCenter: parent.horizontalCenter }
        }
        VButton {
            objectName: "BlinkVsBestButton"
            kind: "accent"
            focusPolicy: Qt.NoFocus
            implicitHeight: 22
            font.pixelSize: 11
            visible: box.preview.CanCompareWithBest
            text: "Blink vs best"
            onClicked: box.playback.CompareWithBest()
            ToolTip.visible: hovered
            ToolTip.text: "Blink this frame against the session's best (most stars, darkest sky)"
        }
    }
}
