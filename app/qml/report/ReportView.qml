import QtQuick
import QtQuick.Layouts
import Veldrin

// The night report of one target's night: the title, the rig and summary lines, the chosen frame's card, what was
// kept per filter and lost to each cause, and the sampling advice. `report` is the report panel's model; ←/→ step
// through the frames, Enter opens the chosen one.
FocusScope {
    id: view
    property var report: null
    readonly property bool hasReport: report !== null && report.HasNightReport

    Keys.onLeftPressed: if (view.hasReport) view.report.StepReportFrame(-1)
    Keys.onRightPressed: if (view.hasReport) view.report.StepReportFrame(1)
    Keys.onReturnPressed: if (view.hasReport) view.report.OpenReportFrame()
    Keys.onEnterPressed: if (view.hasReport) view.report.OpenReportFrame()

    VText {
        objectName: "ReportEmptyText"
        anchors.centerIn: parent
        visible: !view.hasReport
        text: "No night report yet: scan a folder of light frames and choose a target's night."
        kind: "muted"
    }

    Flickable {
        objectName: "ReportPage"
        anchors.fill: parent
        visible: view.hasReport
        contentHeight: page.implicitHeight + 32
        clip: true

        ColumnLayout {
            id: page
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                VText {
                    objectName: "ReportTitle"
                    Layout.fillWidth: true
                    text: view.hasReport ? view.report.Target : ""
                    kind: "h1"
                    size: 22
                }
                VButton {
                    objectName: "ShareButton"
                    text: "Copy as text"
                    onClicked: view.report.OnShareCopyText()
                }
            }
            VText {
                objectName: "ReportNight"
                text: view.hasReport ? view.report.NightWithYear : ""
                kind: "muted"
            }
            VText {
                objectName: "ReportRig"
                visible: text !== ""
                text: view.hasReport ? view.report.Rig : ""
            }
            VText {
                objectName: "ReportSummary"
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: view.hasReport ? view.report.Summary : ""
            }

            RowLayout {
                spacing: 12
                Repeater {
                    model: view.hasReport
                           ? [["Kept", view.report.KeptFramesText + " frames · " + view.report.KeptTimeText],
                              ["Lost", view.report.LostTimeText + " · " + view.report.LostCauseText],
                              ["Median FWHM", view.report.MedianFwhmText]]
                           : []
                    Card {
                        required property var modelData
                        objectName: "ReportTile"
                        property string text: modelData[0]
                        implicitWidth: 220
                        implicitHeight: 64
                        Column {
                            anchors.fill: parent
                            anchors.margins: 10
                            VText { text: modelData[0]; kind: "label" }
                            VText { objectName: "ReportTileValue"; text: modelData[1] }
                        }
                    }
                }
            }

            Card {
                objectName: "ReportFrameCard"
                Layout.fillWidth: true
                implicitHeight: frameColumn.implicitHeight + 20
                Column {
                    id: frameColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Row {
                        spacing: 10
                        VText {
                            objectName: "ReportBigValue"
                            text: view.hasReport ? view.report.FrameBigValue : ""
                            kind: "metric"
                            size: 26
                        }
                        VText {
                            objectName: "ReportVerdictChip"
                            text: view.hasReport ? view.report.FrameVerdictText : ""
                        }
                    }
                    VText {
                        objectName: "ReportFrameTitle"
                        text: view.hasReport ? view.report.FrameTitle : ""
                    }
                    Repeater {
                        model: view.hasReport ? view.report.FrameReasons : []
                        VText {
                            required property string modelData
                            objectName: "ReportReasonLine"
                            width: frameColumn.width
                            wrapMode: Text.WordWrap
                            text: modelData
                        }
                    }
                    VText {
                        objectName: "ReportNothingWrongText"
                        visible: view.hasReport && view.report.FrameReasons.length === 0
                        text: "Nothing wrong with this frame."
                        kind: "muted"
                    }
                }
            }

            Card {
                objectName: "KeptCard"
                Layout.fillWidth: true
                implicitHeight: keptColumn.implicitHeight + 20
                Column {
                    id: keptColumn
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Repeater {
                        model: view.hasReport ? view.report.FilterLines : []
                        VText {
                            required property string modelData
                            objectName: "FilterLine"
                            text: modelData
                        }
                    }
                    Repeater {
                        model: view.hasReport ? view.report.LossLines : []
                        VText {
                            required property string modelData
                            objectName: "LossLegendItem"
                            text: modelData
                        }
                    }
                    VText {
                        objectName: "NothingLostText"
                        visible: view.hasReport && view.report.LossLines.length === 0
                        text: "Nothing lost."
                        kind: "muted"
                    }
                    VText {
                        objectName: "AllNightsText"
                        visible: text !== ""
                        text: view.hasReport ? view.report.AllNights : ""
                    }
                }
            }

            Card {
                objectName: "SamplingCard"
                Layout.fillWidth: true
                visible: view.hasReport && view.report.SamplingText !== ""
                implicitHeight: samplingText.implicitHeight + 20
                VText {
                    id: samplingText
                    objectName: "SamplingAdviceText"
                    x: 10
                    y: 10
                    width: parent.width - 20
                    wrapMode: Text.WordWrap
                    text: view.hasReport ? view.report.SamplingText : ""
                }
            }
        }
    }
}
