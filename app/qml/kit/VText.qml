import QtQuick
import Veldrin

// The application's text. kind: "" (body), "muted" (secondary), "warn", "h1" (a title), "section" (a heading),
// "label" (small capitals heading), "metric" (a measured number: the face's digits are of equal width, so columns
// of numbers line up), "sidelabel" (the caption of a rail button, centred 4 under its icon). `size` is the kind's
// size in pixels unless given. `working` pulses the text while a job runs (1, 0.4, 1 over 1.4 s), unless Motion is
// off; only while the text is shown, since every step of the pulse redraws its window.
Text {
    id: label
    property string kind: ""
    property bool working: false
    property real size: kind === "muted" ? 11 : kind === "h1" ? 16 : kind === "label" || kind === "sidelabel" ? 10.5
        : kind === "section" || kind === "metric" ? 12 : 13

    color: kind === "muted" || kind === "label" ? Theme.TextMutedBrush : kind === "warn" ? Theme.WarnBrush
        : Theme.TextPrimaryBrush
    // Points at 96 dots per inch: sizes between whole pixels (10.5) are allowed.
    font.pointSize: 0.75 * size
    font.weight: kind === "h1" ? Font.Bold : kind === "section" || kind === "label" || kind === "metric"
        ? Font.DemiBold : Font.Normal
    font.letterSpacing: kind === "label" ? 0.8 : 0
    horizontalAlignment: kind === "sidelabel" ? Text.AlignHCenter : Text.AlignLeft
    topPadding: kind === "sidelabel" ? 4 : 0

    // The pulse is made at the text's first work while shown, so that a text that never works carries no animation.
    readonly property bool pulsing: working && visible && Motion.enabled
    property Animation pulse: null
    onPulsingChanged: pulseAsWorking()
    Component.onCompleted: pulseAsWorking()
    function pulseAsWorking() {
        if (pulsing && pulse === null)
            pulse = Qt.createComponent("TextPulse.qml").createObject(label, { label: label })
        if (pulse === null)
            return
        pulse.running = pulsing
        if (!pulsing)
            opacity = 1
    }
}
