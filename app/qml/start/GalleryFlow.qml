import QtQuick
import Veldrin

// A gallery's wrapping rows of 176-wide cards, 10 apart, centred in the page.
Flow {
    id: flow
    property alias model: repeater.model
    property alias delegate: repeater.delegate
    readonly property int cardWidth: 176
    readonly property int perRow: Math.max(1, Math.floor((width + spacing) / (cardWidth + spacing)))

    spacing: 10
    leftPadding: Math.max(0, (width - (Math.min(perRow, repeater.count) * (cardWidth + spacing) - spacing)) / 2)
    Repeater { id: repeater }
}
