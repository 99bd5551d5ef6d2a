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
    // Kept inside the window: with the inspector folded the button sits at the window's right edge, and a menu
    // opened there would run off it.
    margins: 8

    function openUnder(button) {
        parent = button
        x = 0
        y = button.height
        open()
    }

    // The menu's check boxes: a little smaller text than a card's, each a line of its own.
    component MenuCheck: VCheckBox {
        font.pixelSize: 12
        Layout.minimumHeight: 24
        leftPadding: 6
    }

    // As wide as its rows: a press on a row's part outside the pop-up would close it without acting.
    contentWidth: rows.width

    ColumnLayout {
        id: rows
        objectName: "SkyMenu"
        spacing: 2
        width: Math.max(220, implicitWidth)

        SectionLabel {
            objectName: "SkyMenuHeading"
            Layout.bottomMargin: 2
            text: "ANNOTATIONS"
        }
        VButton {
            objectName: "SkySolveButton"
            kind: "menuitem"
            Layout.fillWidth: true
            visible: menu.sky.CanSolve
            text: "Solve"
            onClicked: {
                menu.close()
                menu.sky.Solve()
            }
        }
        MenuCheck {
            objectName: "SkyConstellationsCheck"
            text: "Constellations"
            checked: menu.sky.SkyConstellations
            onToggled: menu.sky.SkyConstellations = checked
            ToolTip.visible: hovered
            ToolTip.text: "The 88 IAU constellations, with the figures of Stellarium's western sky culture (CC BY 4.0)"
        }
        MenuCheck {
            objectName: "SkyObjectsCheck"
            text: "Deep-sky objects"
            checked: menu.sky.SkyObjects
            onToggled: menu.sky.SkyObjects = checked
            ToolTip.visible: hovered
            ToolTip.text: "Galaxies amber, nebulae pink, planetary nebulae teal, clusters blue"
        }
        // Under the deep-sky objects it narrows, and greyed while they are off.
        MenuCheck {
            objectName: "SkyVisibleOnlyCheck"
            Layout.leftMargin: 18
            text: "Only objects visible in the picture"
            enabled: menu.sky.SkyObjects
            checked: menu.sky.SkyVisibleOnly
            onToggled: menu.sky.SkyVisibleOnly = checked
            ToolTip.visible: hovered
            ToolTip.text: "Only objects the picture actually shows"
        }
        MenuCheck {
            objectName: "SkyGridCheck"
            text: "RA / Dec grid"
            checked: menu.sky.SkyGrid
            onToggled: menu.sky.SkyGrid = checked
        }
        MenuCheck {
            objectName: "SkyNamedStarsCheck"
            text: "Named stars"
            checked: menu.sky.SkyNamedStars
            onToggled: menu.sky.SkyNamedStars = checked
        }
        MenuCheck {
            objectName: "SkyDetectedCheck"
            text: "Detected stars"
            checked: menu.sky.SkyDetected
            onToggled: menu.sky.SkyDetected = checked
            ToolTip.visible: hovered
            ToolTip.text: "Ring the stars the analysis found"
        }
        MenuCheck {
            objectName: "SkyCompassCheck"
            text: "Compass"
            checked: menu.sky.SkyCompass
            onToggled: menu.sky.SkyCompass = checked
        }
        Muted {
            Layout.topMargin: 4
            text: "Labels"
        }
        VSlider {
            objectName: "SkyDensitySlider"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: menu.sky.SkyDensity
            onMoved: menu.sky.SkyDensity = value
            ToolTip.visible: hovered
            ToolTip.text: "Fewer labels (left) to all that fit (right)"
            SliderReset.property: "SkyDensity"
            SliderReset.values: menu.sky
        }
        MenuCheck {
            objectName: "SkyHorizonCheck"
            Layout.topMargin: 6
            text: "Horizon"
            checked: menu.sky.SkyHorizonOn
            onToggled: menu.sky.SkyHorizonOn = checked
            ToolTip.visible: hovered
            ToolTip.text: "Landscape photo: no annotations below the horizon"
        }
        RowLayout {
            visible: menu.sky.SkyHorizonOn
            Layout.fillWidth: true
            VSlider {
                objectName: "SkyHorizonSlider"
                Layout.fillWidth: true
                from: 0.05
                to: 1
                stepSize: 0
                value: menu.sky.SkyHorizon
                onMoved: menu.sky.SkyHorizon = value
                ToolTip.visible: hovered
                ToolTip.text: "Horizon height, from the top"
                SliderReset.property: "SkyHorizon"
                SliderReset.values: menu.sky
            }
            Muted {
                objectName: "SkyHorizonText"
                Layout.preferredWidth: 38
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: Text.AlignRight
                text: menu.sky.SkyHorizonText
            }
        }
        VButton {
            objectName: "SkyStyleButton"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.minimumHeight: 24
            size: 11
            leftPadding: 8
            rightPadding: 8
            topPadding: 2
            bottomPadding: 2
            text: "Fonts and colors\u2026"
            ToolTip.visible: hovered
            ToolTip.text: "Font, size and colors"
            onClicked: {
                menu.close()
                menu.sky.SkyStyleOpen = true
            }
        }
    }
}
