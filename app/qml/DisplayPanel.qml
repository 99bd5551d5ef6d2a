import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The floating display panel over the frame view: the file's histogram with the stretch's marks, the stretched
// picture's histogram, and the three stretch sliders (each back to its default on a double click).
FloatingPanel {
    id: display
    required property QtObject viewModel
    readonly property QtObject preview: viewModel.Preview

    objectName: "DisplayPanel"
    width: 300
    // Over the frame viewer only: hidden in the other views and while the start page covers the viewer, where it
    // would lie over the page's buttons with no picture under it; the open flag stays as it is.
    visible: preview.DisplayPanelOpen && viewModel.Frames.IsSingleView && !viewModel.Start.ShowEmptyPlaceholder
    title: "HISTOGRAM"
    closeCommand: preview.ToggleDisplayPanelCommand
    closeName: "DisplayPanelCloseButton"

    component StretchRow: RowLayout {
        id: row
        property string label
        property string tip
        property string name
        property real from
        property real to
        property real step
        property real value
        property string valueText
        signal moved(real value)
        Layout.fillWidth: true
        spacing: 6
        VText {
            Layout.preferredWidth: 52
            Layout.alignment: Qt.AlignVCenter
            text: row.label
            size: 12
            ToolTip.visible: labelHover.hovered
            ToolTip.text: row.tip
            HoverHandler { id: labelHover }
        }
        VSlider {
            objectName: row.name + "Slider"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            focusPolicy: Qt.NoFocus
            from: row.from
            to: row.to
            stepSize: 0
            value: row.value
            onMoved: row.moved(value)
            SliderReset.property: row.name
            SliderReset.values: display.preview
        }
        Muted {
            objectName: row.name + "Value"
            Layout.preferredWidth: 44
            Layout.alignment: Qt.AlignVCenter
            horizontalAlignment: Text.AlignRight
            text: row.valueText
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: display.preview.HistogramHasFile
        Muted {
            Layout.fillWidth: true
            text: "The file"
            ToolTip.visible: fileHover.hovered
            ToolTip.text: "The pixel values as they are in the file, up to just past the stars (the brightest 0.1 % of "
                + "pixels). Height is logarithmic. Lines: black point (blue), mid point (amber), white point (white), "
                + "sky (green, dotted)."
            HoverHandler { id: fileHover }
        }
        Muted { text: display.preview.HistogramRangeText }
    }
    HistogramPlot {
        objectName: "FileHistogram"
        Layout.fillWidth: true
        Layout.preferredHeight: 76
        visible: display.preview.HistogramHasFile
        counts: display.preview.HistogramRaw
        black: display.preview.HistogramBlack
        mid: display.preview.HistogramMid
        white: display.preview.HistogramWhite
        sky: display.preview.HistogramSky
        nightVision: Theme.Night
    }
    Muted {
        Layout.fillWidth: true
        text: display.preview.HistogramStretchedLabel
        ToolTip.visible: stretchedHover.hovered
        ToolTip.text: "The picture's grey levels, black on the left to white on the right. A color picture shows its "
            + "red, green and blue."
        HoverHandler { id: stretchedHover }
    }
    HistogramPlot {
        objectName: "StretchedHistogram"
        Layout.fillWidth: true
        Layout.preferredHeight: 76
        counts: display.preview.HistogramStretched
        channels: display.preview.HistogramChannels
        nightVision: Theme.Night
    }
    Muted {
        objectName: "HistogramCaption"
        Layout.fillWidth: true
        text: display.preview.HistogramCaption
        wrapMode: Text.Wrap
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Theme.C_2A3340
    }
    SectionLabel {
        Layout.leftMargin: 4
        text: "STRETCH"
    }
    ColumnLayout {
        Layout.fillWidth: true
        enabled: display.preview.StretchAvailable
        spacing: 4
        StretchRow {
            label: "Stretch"
            tip: "How bright the sky is made: left is less stretched (a darker sky, less of the faint), right is more "
                + "(a lighter sky, the faint light brought up)"
            name: "StretchStrength"
            from: 0.02
            to: 0.5
            value: display.preview.StretchStrength
            valueText: display.preview.StretchStrengthText
            onMoved: value => display.preview.StretchStrength = value
        }
        StretchRow {
            label: "Black"
            tip: "The black point, in noise steps from the sky. Right clips more of the dim pixels (a darker sky), "
                + "left keeps them"
            name: "StretchBlack"
            from: -6
            to: 3
            value: display.preview.StretchBlack
            valueText: display.preview.StretchBlackText
            onMoved: value => display.preview.StretchBlack = value
        }
        StretchRow {
            label: "White"
            tip: "The white point, as a part of the brightest pixel. Left clips more of the bright light (the stars "
                + "burn out, the nebula comes up), right keeps all of it"
            name: "StretchWhite"
            from: 0
            to: 1
            value: display.preview.StretchWhite
            valueText: display.preview.StretchWhiteText
            onMoved: value => display.preview.StretchWhite = value
        }
    }
    VButton {
        objectName: "ResetStretchButton"
        focusPolicy: Qt.NoFocus
        font.pixelSize: 12
        text: "Back to the automatic stretch"
        enabled: !display.preview.StretchIsAuto
        onClicked: display.preview.ResetStretchCommand.Run()
        ToolTip.visible: hovered
        ToolTip.text: "The stretch the preview starts with: the sky at 10 % grey, the black point 2.8 noise steps "
            + "below the sky, the brightest pixel white"
    }
    Muted {
        objectName: "StretchNote"
        Layout.fillWidth: true
        visible: !display.preview.StretchAvailable
        text: display.preview.StretchNote
        wrapMode: Text.Wrap
    }
}
