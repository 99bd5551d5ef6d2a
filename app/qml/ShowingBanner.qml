import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The strip shown while the frame list is narrowed to one pick of the summary: what is shown, the way back to the
// summary and the way out of the narrowing.
Rectangle {
    id: banner
    required property QtObject viewModel
    readonly property QtObject summary: viewModel.Summary

    objectName: "ShowingBanner"
    visible: viewModel.Frames.HasFocus
    color: Theme.C_1A1530
    implicitHeight: visible ? row.implicitHeight + 12 : 0
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.C_3B2F66
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 10
        SectionLabel {
            Layout.alignment: Qt.AlignVCenter
            text: "SHOWING"
        }
        VText {
            objectName: "ShowingTitle"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: banner.viewModel.Frames.FocusTitle
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        VButton {
            objectName: "BackToSummaryButton"
            focusPolicy: Qt.NoFocus
            leftPadding: 10
            rightPadding: 10
            topPadding: 3
            bottomPadding: 3
            text: "Back to summary"
            onClicked: banner.summary.BackToSummaryCommand.Run()
        }
        VButton {
            objectName: "ShowAllFramesButton"
            focusPolicy: Qt.NoFocus
            leftPadding: 10
            rightPadding: 10
            topPadding: 3
            bottomPadding: 3
            text: "Show all frames"
            onClicked: banner.summary.ClearFocusCommand.Run()
        }
    }
}
