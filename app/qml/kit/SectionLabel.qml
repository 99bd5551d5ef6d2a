import QtQuick
import Veldrin

// A small capital heading ("label").
Text {
    color: Theme.TextMutedBrush
    font.pointSize: 10.5 * 0.75
    font.weight: Font.DemiBold
    font.letterSpacing: 0.8
}
