import QtQuick
import Veldrin

// A small rounded box around a short fact ("chip").
Rectangle {
    id: chip
    default property alias content: inner.data
    color: Theme.C_141A23
    border.color: Theme.C_222A36
    border.width: 1
    radius: 8
    implicitWidth: inner.childrenRect.width + 24
    implicitHeight: inner.childrenRect.height + 10

    Item {
        id: inner
        x: 12
        y: 5
        width: childrenRect.width
        height: childrenRect.height
    }
}
