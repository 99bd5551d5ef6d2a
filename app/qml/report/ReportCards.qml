import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The cards at the foot of the night report: what was kept per filter with the losses and all nights, the star
// sampling with its advice, and the rig's tilt and spacing night by night. `report` is the report panel's model.
ColumnLayout {
    id: cards
    property var report: null
    readonly property bool hasReport: report !== null && report.HasNightReport
    spacing: 10

    component CardFace: Rectangle {
        color: Theme.C_11151D
        border.color: Theme.C_222A36
        border.width: 1
        radius: 10
    }
    component Heading: VText {
        property string tip: ""
        size: 14
        font.weight: Font.DemiBold
        bottomPadding: 4
        HoverHandler { id: headingHover }
        ToolTip.visible: tip !== "" && headingHover.hovered
        ToolTip.delay: 600
        ToolTip.text: tip
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        CardFace {
            objectName: "KeptCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            implicitHeight: keptColumn.implicitHeight + 24
            Column {
                id: keptColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 4
                Heading { text: "What you kept"; tip: "Exposure time per filter this night" }
                Repeater {
                    model: cards.hasReport ? cards.report.FilterItems : []
                    Row {
                        required property var modelData
                        objectName: "FilterLine"
                        readonly property string text: modelData.Filter
                        width: keptColumn.width
                        spacing: 8
                        VText { width: 56; text: modelData.Filter; font.weight: Font.DemiBold; elide: Text.ElideRight }
                        SegmentBar {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 56 - 150 - 16
                            height: 16
                            report: cards.report
                            item: modelData.Index
                        }
                        VText { width: 150; text: modelData.KeptText + " " + modelData.ShotText; kind: "muted"; elide: Text.ElideRight }
                    }
                }
                Flow {
                    width: keptColumn.width
                    topPadding: 8
                    spacing: 16
                    Repeater {
                        model: cards.hasReport ? cards.report.LossItems : []
                        Row {
                            required property var modelData
                            objectName: "LossLegendItem"
                            readonly property string text: modelData.Text
                            spacing: 6
                            Rectangle { width: 10; height: 10; radius: 2; color: modelData.Colour; anchors.verticalCenter: parent.verticalCenter }
                            VText { text: modelData.Text; kind: "muted" }
                        }
                    }
                }
                VText {
                    objectName: "NothingLostText"
                    visible: cards.hasReport && !cards.report.HasLosses
                    topPadding: 8
                    text: "Nothing lost this night."
                    kind: "muted"
                }
                Column {
                    width: keptColumn.width
                    visible: cards.hasReport && cards.report.AllNights !== ""
                    topPadding: 12
                    spacing: 10
                    Rectangle { width: parent.width; height: 1; color: Theme.C_222A36 }
                    VText {
                        objectName: "AllNightsText"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: cards.hasReport ? cards.report.AllNights : ""
                        kind: "muted"
                    }
                }
            }
        }

        CardFace {
            id: samplingCard
            objectName: "SamplingCard"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            implicitHeight: samplingColumn.implicitHeight + 24
            readonly property bool hasSampling: cards.hasReport && cards.report.HasSampling
            Column {
                id: samplingColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 4
                Heading { text: "Star sampling"; tip: "How many pixels each star's FWHM spans on this rig, frame by frame" }
                SamplingGauge {
                    objectName: "SamplingGauge"
                    visible: samplingCard.hasSampling
                    width: parent.width
                    height: 150
                    report: cards.report
                }
                VText {
                    objectName: "SamplingAdviceText"
                    width: parent.width
                    visible: text !== ""
                    topPadding: 4
                    wrapMode: Text.WordWrap
                    size: 12.5
                    text: cards.hasReport ? cards.report.SamplingText : ""
                }
                VText {
                    objectName: "SamplingNeedsText"
                    width: parent.width
                    visible: !samplingCard.hasSampling
                    wrapMode: Text.WordWrap
                    kind: "muted"
                    text: "Needs star sizes and the pixel scale (focal length and pixel size in the headers)."
                }
            }
        }
    }

    CardFace {
        objectName: "OpticsCard"
        Layout.fillWidth: true
        visible: cards.hasReport && cards.report.HasNightOptics
        implicitHeight: Math.max(opticsLeft.implicitHeight, opticsRight.implicitHeight) + 24
        Column {
            id: opticsLeft
            x: 16
            y: 12
            width: 300
            spacing: 6
            Heading {
                text: "Tilt and spacing"
                tip: "How star size and shape change across the field - the rig's question rather than the sky's"
            }
            // The star-size map with the elongation sticks drawn over it; the sticks let the pointer through.
            Item {
                width: parent.width
                height: opticsMap.implicitHeight
                FwhmMapView {
                    id: opticsMap
                    objectName: "OpticsFwhmMap"
                    anchors.fill: parent
                    map: cards.hasReport ? cards.report.OpticsMap : ({})
                    nightVision: Theme.Night
                }
                FieldSticks {
                    objectName: "OpticsSticks"
                    anchors.fill: parent
                    enabled: false
                    report: cards.report
                }
            }
            VText {
                objectName: "ReportOpticsCaption"
                width: parent.width
                wrapMode: Text.WordWrap
                kind: "muted"
                size: 11.5
                text: cards.hasReport ? cards.report.OpticsCaption : ""
            }
        }
        Column {
            id: opticsRight
            x: 16 + 300 + 22
            y: 12
            width: parent.width - x - 16
            spacing: 10
            Column {
                width: parent.width
                topPadding: 26
                spacing: 6
                Repeater {
                    model: cards.hasReport ? cards.report.OpticsNotes : []
                    Row {
                        required property var modelData
                        objectName: "OpticsNoteLine"
                        readonly property string text: modelData.Title
                        width: opticsRight.width
                        spacing: 8
                        Rectangle { width: 8; height: 8; radius: 4; y: 5; color: modelData.Colour }
                        Column {
                            width: parent.width - 16
                            VText { text: modelData.Title; font.weight: Font.DemiBold }
                            VText { width: parent.width; wrapMode: Text.WordWrap; kind: "muted"; text: modelData.Text }
                        }
                    }
                }
            }
            Column {
                width: parent.width
                spacing: 4
                visible: cards.hasReport && cards.report.OpticsNights.length > 0
                VText {
                    objectName: "OpticsNightsTitle"
                    topPadding: 4
                    bottomPadding: 2
                    font.weight: Font.DemiBold
                    text: cards.hasReport ? cards.report.OpticsNightsTitle : ""
                }
                Row {
                    VText { width: 130; text: "Night"; kind: "label" }
                    VText { width: 70; text: "Frames"; kind: "label" }
                    VText { width: 150; text: "Tilt"; kind: "label" }
                    VText { width: 120; text: "Corners"; kind: "label" }
                    VText { text: "Corner stretch"; kind: "label" }
                }
                Repeater {
                    model: cards.hasReport ? cards.report.OpticsNights : []
                    Row {
                        required property var modelData
                        objectName: "OpticsNightRow"
                        readonly property string text: modelData.NightText
                        VText { width: 130; text: modelData.NightText; font.weight: parent.weight }
                        readonly property int weight: modelData.IsCurrent ? Font.DemiBold : Font.Normal
                        VText { objectName: "OpticsFramesText"; width: 70; text: modelData.Frames; color: Theme.TextMutedBrush; font.weight: parent.weight }
                        VText { objectName: "OpticsTiltText"; width: 150; text: modelData.TiltText; color: modelData.TiltColour; font.weight: parent.weight }
                        VText { objectName: "OpticsEdgesText"; width: 120; text: modelData.EdgesText; color: modelData.EdgesColour; font.weight: parent.weight }
                        VText { objectName: "OpticsCornersText"; text: modelData.CornersText; color: modelData.CornersColour; font.weight: parent.weight }
                    }
                }
            }
        }
    }
}
