import QtQuick
import Veldrin

// A panel ("card").
Rectangle {
    color: Theme.PanelBgBrush
    border.color: Theme.PanelBorderBrush
    border.width: 1
    radius: 10
}
