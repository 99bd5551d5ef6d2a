pragma Singleton
import QtQuick

// The one switch of every animation of the windows (tests turn it off, so what they grab is the final look), and
// the length of a colour change.
QtObject {
    property bool enabled: true
    readonly property int colourChange: 120
}
