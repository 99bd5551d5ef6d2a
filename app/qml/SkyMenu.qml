import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The annotations menu under the viewer's button: which layers of the sky overlay are drawn and how many of the
// objects and named stars. The switches are kept in the settings.
Flyout {
    id: menu
    required property QtObject viewModel
    readonly property QtObject sky: viewModel.Sky

    function openUnder(button) {
        parent = button
        x = 0
        y = button.height
        open()
    }

    ColumnLayout {
        objectName: "SkyMenu"
        spacing: 2
        width: Math.max(220, implicitWidth)

        VCheckBox {
            objectName: "SkyConstellationsCheck"
            text: "Constellations"
            checked: menu.sky.SkyConstellations
            onToggled: menu.sky.SkyConstellations = checked
        }
        VCheckBox {
            objectName: "SkyObjectsCheck"
            text: "Deep-sky objects"
            checked: menu.sky.SkyObjects
            onToggled: menu.sky.SkyObjects = checked
        }
        VCheckBox {
            objectName: "SkyGridCheck"
            text: "RA/Dec grid"
            checked: menu.sky.SkyGrid
            onToggled: menu.sky.SkyGrid = checked
        }
        VCheckBox {
            objectName: "SkyNamedStarsCheck"
            text: "Named stars"
            checked: menu.sky.SkyNamedStars
            onToggled: menu.sky.SkyNamedStars = checked
        }
        VCheckBox {
            objectName: "SkyDetectedCheck"
            text: "Detected stars"
            checked: menu.sky.SkyDetected
            onToggled: menu.sky.SkyDetected = checked
        }
        VCheckBox {
            objectName: "SkyCompassCheck"
            text: "Compass"
            checked: menu.sky.SkyCompass
            onToggled: menu.sky.SkyCompass = checked
        }
        Muted { text: "Labels shown" }
        VSlider {
            objectName: "SkyDensitySlider"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: menu.sky.SkyDensity
            onMoved: menu.sky.SkyDensity = value
        }
        VCheckBox {
            objectName: "SkyVisibleOnlyCheck"
            text: "Only objects that show"
            checked: menu.sky.SkyVisibleOnly
            onToggled: menu.sky.SkyVisibleOnly = checked
        }
        VButton {
            objectName: "SkyStyleButton"
            kind: "menuitem"
            Layout.fillWidth: true
            text: "Fonts and colors\u2026"
            onClicked: {
                menu.close()
                menu.sky.SkyStyleOpen = true
            }
        }
    }
}
