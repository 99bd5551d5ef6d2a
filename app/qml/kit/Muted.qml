import QtQuick
import Veldrin

// Secondary text ("muted").
Text {
    color: Theme.TextMutedBrush
    font.pixelSize: 11
}
