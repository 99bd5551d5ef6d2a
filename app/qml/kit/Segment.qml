import QtQuick
import Veldrin

// The frame of a segmented group of toggles ("segment"); `views` marks the group of the views.
Rectangle {
    id: segment
    default property alias content: inner.data
    property bool views: false
    color: Theme.C_0A0D13
    border.color: views ? Theme.C_5A4690 : Theme.C_1F2632
    border.width: 1
    radius: 8
    implicitWidth: inner.childrenRect.width + 4
    implicitHeight: inner.childrenRect.height + 4

    Item {
        id: inner
        x: 2
        y: 2
        width: childrenRect.width
        height: childrenRect.height
    }
}
