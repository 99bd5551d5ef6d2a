import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    id: window
    title: "Veldrin"
    width: 1280
    height: 800
    minimumWidth: 800
    minimumHeight: 500
    visible: true

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 8

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Veldrin"
            font.pixelSize: 28
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Frames, grading and stacking for astrophotography"
            opacity: 0.7
        }
    }
}
