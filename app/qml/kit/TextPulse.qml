import QtQuick

// A working text's pulse (VText): its opacity 1, 0.4, 1 over 1.4 s, again and again.
SequentialAnimation {
    id: pulse
    required property Item label
    loops: Animation.Infinite
    NumberAnimation { target: pulse.label; property: "opacity"; to: 0.4; duration: 700; easing.type: Easing.InOutSine }
    NumberAnimation { target: pulse.label; property: "opacity"; to: 1; duration: 700; easing.type: Easing.InOutSine }
}
