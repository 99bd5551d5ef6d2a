import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The night report of one target's night: the title with the rig, the summary and the Share menu; four figure
// tiles; the night's timeline with its legend; the chosen frame's card; then what was kept per filter, the star
// sampling and the rig's tilt and spacing. `report` is the report panel's model; ←/→ step through the frames, Enter
// opens the chosen one. It stands alone: the window's content area hosts it while the view mode is the report.
FocusScope {
    id: view
    property var report: null
    readonly property bool hasReport: report !== null && report.HasNightReport

    Keys.onLeftPressed: if (view.hasReport) view.report.StepReportFrame(-1)
    Keys.onRightPressed: if (view.hasReport) view.report.StepReportFrame(1)
    Keys.onReturnPressed: if (view.hasReport) view.report.OpenReportFrame()
    Keys.onEnterPressed: if (view.hasReport) view.report.OpenReportFrame()

    // The card is written only once a file is chosen; cancelling is silent.
    VSaveDialog {
        id: shareSaveDialog
        objectName: "ShareSaveDialog"
        title: "Save the night report"
        defaultSuffix: "png"
        nameFilters: ["PNG image (*.png)"]
        onChosen: (file) => view.report.SaveShareImage(file)
    }

    VText {
        objectName: "ReportEmptyText"
        anchors.centerIn: parent
        visible: !view.hasReport
        text: "Scan a folder with Metrics on to see the night report."
        color: Theme.C_6B7683
        size: 13
    }

    Flickable {
        objectName: "ReportPage"
        anchors.fill: parent
        visible: view.hasReport
        contentHeight: page.implicitHeight + 26
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: page
            x: 18
            y: 10
            width: parent.width - 36
            spacing: 10

            // The header: title and rig, summary; the Share button at the right.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Flow {
                        Layout.fillWidth: true
                        spacing: 0
                        VText {
                            objectName: "ReportTitle"
                            text: view.hasReport ? view.report.Target : ""
                            size: 17
                            font.weight: Font.DemiBold
                        }
                        VText { text: "     "; size: 17 }
                        VText {
                            objectName: "ReportRig"
                            text: view.hasReport ? view.report.Rig : ""
                            size: 12
                            color: Theme.C_8B949E
                        }
                    }
                    VText {
                        objectName: "ReportSummary"
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: view.hasReport ? view.report.Summary : ""
                        size: 14
                    }
                }
                VButton {
                    id: shareButton
                    objectName: "ShareButton"
                    Layout.alignment: Qt.AlignTop
                    text: "Share"
                    ToolTip.visible: hovered && !shareMenu.visible
                    ToolTip.delay: 600
                    ToolTip.text: "This night's report as an image or as text, for a forum post or a message"
                    onClicked: shareMenu.popup(shareButton, shareButton.width - shareMenu.width, shareButton.height)
                    Menu {
                        id: shareMenu
                        objectName: "ShareMenu"
                        MenuItem {
                            objectName: "ShareCopyImageItem"
                            text: "Copy image"
                            onTriggered: view.report.OnShareCopyImage()
                        }
                        MenuItem {
                            objectName: "ShareSaveImageItem"
                            text: "Save image…"
                            onTriggered: {
                                shareSaveDialog.openNear(view.report.ReportFramePath, view.report.ShareFileName)
                            }
                        }
                        MenuItem {
                            objectName: "ShareCopyTextItem"
                            text: "Copy as text"
                            onTriggered: view.report.OnShareCopyText()
                        }
                    }
                }
            }

            // The figure tiles share the row; the fourth shows only with star sizes.
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                StatTile {
                    objectName: "ReportTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Frames kept"
                    value: view.hasReport ? view.report.KeptFramesText : ""
                    valueColour: Theme.GoodBrush
                    caption: view.hasReport ? view.report.KeptShareText : ""
                    report: view.report
                    series: "kept"
                    tip: "One bar per frame in time order: green kept, other colors lost (see the legend below)"
                }
                StatTile {
                    objectName: "ReportTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Integration kept"
                    value: view.hasReport ? view.report.KeptTimeText : ""
                    caption: view.hasReport ? view.report.ShotTimeText : ""
                }
                StatTile {
                    objectName: "ReportTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: "Time lost"
                    value: view.hasReport ? view.report.LostTimeText : ""
                    valueColour: view.hasReport && view.report.LostColour !== "" ? view.report.LostColour
                                                                                  : Theme.TextPrimaryBrush
                    caption: view.hasReport ? view.report.LostCauseText : ""
                    tip: "Exposure time of the rejected frames, and what cost the most of it"
                }
                StatTile {
                    objectName: "ReportTile"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    visible: view.hasReport && view.report.HasSizes
                    label: "Median FWHM, kept"
                    value: view.hasReport ? view.report.MedianFwhmText : ""
                    caption: view.hasReport ? view.report.BestFwhmText : ""
                    report: view.report
                    series: "fwhm"
                    sparkMode: "line"
                    sparkStroke: Theme.InfoBrush
                    tip: "Star size of each frame through the night: lower is sharper"
                }
            }

            // Where the share card is laid out to be drawn; it never shows anything.
            Item {
                objectName: "ShareHost"
                width: 0
                height: 0
                clip: true
                enabled: false
            }

            // The timeline and its legend.
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 242
                color: "transparent"
                border.color: Theme.C_222A36
                border.width: 1
                radius: 12
                clip: true
                NightRibbon {
                    id: ribbon
                    objectName: "ReportRibbon"
                    x: 1
                    y: 1
                    width: parent.width - 2
                    height: 240
                    report: view.report
                    ToolTip.visible: hoverText !== "" || ribbonHover.hovered
                    ToolTip.delay: hoverText !== "" ? 0 : 600
                    ToolTip.text: hoverText !== "" ? hoverText
                        : "Click a frame, or use ←/→; double-click or Enter opens it. The background is the sky's darkness, from the Sun's position at the site."
                    HoverHandler { id: ribbonHover }
                }
            }
            Flow {
                objectName: "ReportLegend"
                Layout.fillWidth: true
                spacing: 16
                Row {
                    spacing: 6
                    Rectangle { width: 10; height: 10; radius: 2; color: Theme.GoodBrush; anchors.verticalCenter: parent.verticalCenter }
                    VText { text: "Kept"; kind: "muted"; size: 11.5 }
                }
                Row {
                    spacing: 6
                    visible: view.hasReport && view.report.HasLosses
                    VText { text: "Rejected for"; kind: "muted"; size: 11.5 }
                    Repeater {
                        model: view.hasReport ? view.report.RejectKinds : []
                        Row {
                            required property var modelData
                            spacing: 4
                            Rectangle { width: 10; height: 10; radius: 2; color: modelData.Colour; anchors.verticalCenter: parent.verticalCenter }
                            VText { text: modelData.Text; kind: "muted"; size: 11.5 }
                        }
                    }
                }
                VText { text: "Height: FWHM"; kind: "muted"; size: 11.5 }
                Row {
                    spacing: 6
                    Rectangle { width: 12; height: 2; color: Theme.C_9FC3E6; anchors.verticalCenter: parent.verticalCenter }
                    VText { text: "Brightness"; kind: "muted"; size: 11.5 }
                }
                Row {
                    spacing: 6
                    Rectangle { width: 10; height: 10; radius: 2; color: Theme.C_737C5CBF; anchors.verticalCenter: parent.verticalCenter }
                    VText { text: "Altitude"; kind: "muted"; size: 11.5 }
                }
            }

            // The chosen frame's card.
            Rectangle {
                objectName: "ReportFrameCard"
                Layout.fillWidth: true
                visible: view.hasReport && view.report.ReportFrameIndex >= 0
                implicitHeight: Math.max(frameLeft.implicitHeight, frameRight.implicitHeight) + 20
                color: Theme.C_11151D
                border.color: Theme.C_222A36
                border.width: 1
                radius: 10
                Column {
                    id: frameLeft
                    x: 16
                    y: 10
                    width: 190
                    spacing: 4
                    Row {
                        spacing: 8
                        VText {
                            objectName: "ReportBigValue"
                            text: view.hasReport ? view.report.FrameBigValue : ""
                            kind: "metric"
                            size: 28
                        }
                        VText { text: "″ FWHM"; kind: "muted"; size: 13; anchors.bottom: parent.bottom; bottomPadding: 4 }
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: chip.implicitWidth + 16
                            height: chip.implicitHeight + 2
                            radius: 9
                            color: Theme.C_1C2230
                            VText {
                                id: chip
                                objectName: "ReportVerdictChip"
                                anchors.centerIn: parent
                                text: view.hasReport ? view.report.FrameVerdictText : ""
                                color: view.hasReport && view.report.FrameVerdictColour !== "" ? view.report.FrameVerdictColour
                                                                                               : Theme.TextPrimaryBrush
                                font.weight: Font.DemiBold
                                size: 11.5
                            }
                        }
                    }
                    VText {
                        objectName: "ReportFrameTitle"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: view.hasReport ? view.report.FrameTitle : ""
                        kind: "muted"
                        size: 11.5
                    }
                }
                Column {
                    id: frameRight
                    x: 16 + 190 + 20
                    y: 10
                    width: parent.width - x - 16
                    spacing: 8
                    // Six cells in a row where each has room for its label, else two rows of three.
                    Grid {
                        id: measurements
                        width: parent.width
                        columns: frameRight.width >= 6 * 118 ? 6 : 3
                        rowSpacing: 6
                        Repeater {
                            model: view.hasReport ? view.report.FrameMeasurements : []
                            Column {
                                required property var modelData
                                width: frameRight.width / measurements.columns
                                spacing: 2
                                VText {
                                    objectName: "ReportMeasurementLabel"
                                    width: parent.width - 8
                                    elide: Text.ElideRight
                                    text: modelData.Label
                                    kind: "muted"
                                }
                                VText {
                                    objectName: "ReportMeasurementValue"
                                    width: parent.width - 8
                                    elide: Text.ElideRight
                                    text: modelData.Value
                                    font.weight: Font.Medium
                                }
                            }
                        }
                    }
                    Repeater {
                        model: view.hasReport ? view.report.FrameReasonItems : []
                        Row {
                            required property var modelData
                            spacing: 6
                            width: frameRight.width
                            Rectangle { width: 8; height: 8; radius: 2; color: modelData.Colour; y: 4 }
                            VText {
                                objectName: "ReportReasonLine"
                                width: parent.width - 14
                                wrapMode: Text.WordWrap
                                text: modelData.Text
                            }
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

            ReportCards {
                Layout.fillWidth: true
                report: view.report
            }
        }
    }
}
