import QtQuick
import QtQuick.Controls
import Veldrin

// A slider drawn in the theme's colours only, so night vision turns all of it red: a thin track, the part up to
// the handle in the accent colour, a round handle.
Slider {
    id: slider
    implicitHeight: 20

    background: Rectangle {
        x: slider.leftPadding
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: slider.availableWidth
        height: 4
        radius: 2
        color: Theme.C_1F2632
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.enabled ? Theme.AccentBrush : Theme.C_39424F
        }
    }

    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + slider.availableHeight / 2 - height / 2
        width: 12
        height: 12
        radius: 6
        color: slider.enabled ? Theme.TextPrimaryBrush : Theme.C_5A6370
        border.color: Theme.C_0B0E14
        border.width: 1
    }
}
