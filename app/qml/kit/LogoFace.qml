import QtQuick
import Veldrin

// The look of the welcome and about cards: the logo picture at the top fading into the dark card under a veil
// (`veilStops`: the offsets of the veil's five rising alphas), a thin rounded edge and a painted drop shadow. The
// content lies over the veil, its top 5 holding the accent line.
Item {
    id: face
    property var veilStops: [0, 0.2, 0.36, 0.5, 1.0]
    default property alias content: inner.data

    PaintedShadow {
        anchors.fill: parent
        anchors.margins: -blur
        blur: 70
        offsetY: 26
        radius: 14
        colour: Theme.C_A0000000
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.PanelBgBrush
        clip: true
        Logo {
            objectName: "LogoPicture"
            anchors.fill: parent
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: face.veilStops[0]; color: Theme.C_1A11151D }
                GradientStop { position: face.veilStops[1]; color: Theme.C_4D11151D }
                GradientStop { position: face.veilStops[2]; color: Theme.C_D911151D }
                GradientStop { position: face.veilStops[3]; color: Theme.C_F211151D }
                GradientStop { position: face.veilStops[4]; color: Theme.C_F711151D }
            }
        }
        Rectangle {
            width: parent.width
            height: 5
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.C_7C5CBF }
                GradientStop { position: 0.5; color: Theme.C_5E8BD6 }
                GradientStop { position: 1; color: Theme.C_3FB950 }
            }
        }
        Item {
            id: inner
            anchors.fill: parent
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: Theme.C_2C3644
    }
}
