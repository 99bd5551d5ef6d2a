import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// The notices strip above the status bar: frames not fully checked, several setups in one folder, copies left
// out, each with its cross; the star database's prompt; and "Details" with each notice in full.
Rectangle {
    id: strip
    required property QtObject viewModel
    readonly property QtObject notices: viewModel.Notices
    readonly property QtObject starDb: viewModel.StarDatabase
    readonly property QtObject sky: viewModel.Sky
    // An install has just ended and the frames on screen are being solved with the new database.
    readonly property bool solving: sky.IsSolving && !starDb.IsStarDbBusy && !starDb.StarDbMissing

    objectName: "NoticesStrip"
    visible: notices.HasNotices
    color: Theme.C_16140F
    implicitHeight: row.implicitHeight + 6
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.C_3A3220
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 3
        anchors.bottomMargin: 3
        spacing: 0

        NoticeGroup {
            objectName: "CheckGapNotice"
            Layout.rightMargin: 18
            visible: strip.notices.HasCheckGaps
            mark: "⚠"
            markColour: Theme.WarnBrush
            brief: strip.notices.CheckGapBrief
            briefColour: Theme.WarnBrush
            cut: false
            dismissName: "DismissGapButton"
            dismissTip: "Hide this until the next scan"
            onDismissed: strip.notices.DismissGapNoticeCommand.Run()
        }
        NoticeGroup {
            objectName: "MixedRigNotice"
            Layout.preferredWidth: implicitWidth
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: 60
            visible: strip.notices.HasMixedRigs
            brief: strip.notices.MixedRigBrief
            dismissName: "DismissRigButton"
            dismissTip: "Hide this while the image scales stay the same"
            onDismissed: strip.notices.DismissRigNoticeCommand.Run()
        }
        NoticeGroup {
            objectName: "CopiesNotice"
            readonly property string text: strip.notices.CopiesBrief
            Layout.leftMargin: 18
            Layout.preferredWidth: implicitWidth
            Layout.maximumWidth: implicitWidth
            Layout.minimumWidth: 60
            visible: strip.notices.HasCopies
            brief: strip.notices.CopiesBrief
            briefTip: "Details says which folders"
            dismissName: "DismissCopiesButton"
            dismissTip: "Hide this until the next scan"
            onDismissed: strip.notices.DismissCopiesNoticeCommand.Run()
        }
        // The star database's prompt: what is missing and the ways to install it, or the running install.
        RowLayout {
            objectName: "StarDbPrompt"
            Layout.leftMargin: 18
            Layout.fillWidth: true
            visible: strip.notices.HasStarDbPrompt
            spacing: 8
            Muted {
                objectName: "StarDbText"
                Layout.fillWidth: true
                visible: !strip.starDb.IsStarDbBusy && !strip.solving
                text: strip.starDb.StarDbText
                elide: Text.ElideRight
            }
            VButton {
                objectName: "StarDbDownloadButton"
                visible: !strip.starDb.IsStarDbBusy && !strip.solving && strip.starDb.CanDownloadStarDatabase
                Layout.preferredHeight: 22
                kind: "tool"
                text: "Download"
                font.pixelSize: 11
                topPadding: 0
                bottomPadding: 0
                onClicked: strip.starDb.Download()
            }
            VButton {
                objectName: "StarDbChooseButton"
                visible: !strip.starDb.IsStarDbBusy && !strip.solving
                Layout.preferredHeight: 22
                kind: "tool"
                text: "Choose file…"
                font.pixelSize: 11
                topPadding: 0
                bottomPadding: 0
                onClicked: starDbDialog.open()
            }
            Muted {
                objectName: "StarDbBusyText"
                visible: strip.starDb.IsStarDbBusy
                text: "Installing the star database…"
            }
            ProgressBar {
                id: starDbBar
                objectName: "StarDbProgressBar"
                visible: strip.starDb.IsStarDbBusy
                Layout.preferredWidth: 160
                from: 0
                to: 1
                value: strip.starDb.StarDbProgress
                indeterminate: strip.starDb.StarDbProgress <= 0
                implicitHeight: 6
                background: Rectangle { radius: 3; color: Theme.C_1B2230 }
                contentItem: Item {
                    Rectangle {
                        width: starDbBar.indeterminate ? parent.width : starDbBar.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        opacity: starDbBar.indeterminate ? 0.5 : 1
                        color: Theme.AccentBrush
                    }
                }
            }
            VButton {
                objectName: "StarDbCancelButton"
                visible: strip.starDb.IsStarDbBusy
                Layout.preferredHeight: 22
                kind: "tool"
                text: "Cancel"
                font.pixelSize: 11
                topPadding: 0
                bottomPadding: 0
                onClicked: strip.starDb.Cancel()
            }
            Muted {
                objectName: "SkySolveText"
                visible: strip.solving
                text: "Solving the frames on screen\u2026"
            }
            ProgressBar {
                id: solveBar
                objectName: "SkySolveProgressBar"
                visible: strip.solving
                Layout.preferredWidth: 160
                from: 0
                to: 1
                value: strip.sky.SolveProgress
                implicitHeight: 6
                background: Rectangle { radius: 3; color: Theme.C_1B2230 }
                contentItem: Item {
                    Rectangle {
                        width: solveBar.visualPosition * parent.width
                        height: parent.height
                        radius: 3
                        color: Theme.AccentBrush
                    }
                }
            }
            VButton {
                objectName: "SkySolveCancelButton"
                visible: strip.solving
                Layout.preferredHeight: 22
                kind: "tool"
                text: "Cancel"
                font.pixelSize: 11
                topPadding: 0
                bottomPadding: 0
                onClicked: strip.sky.CancelSolving()
            }
            Item { Layout.fillWidth: true }
        }
        Item {
            Layout.fillWidth: true
            visible: !strip.notices.HasStarDbPrompt
        }
        VButton {
            id: details
            objectName: "NoticesDetailsButton"
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignVCenter
            kind: "tool"
            text: "Details"
            font.pixelSize: 11
            leftPadding: 10
            rightPadding: 10
            topPadding: 0
            bottomPadding: 0
            onClicked: flyout.open()

            Flyout {
                id: flyout
                x: details.width - width
                y: -height - 4
                padding: 14
                contentItem: ColumnLayout {
                    objectName: "NoticesDetailsFlyout"
                    width: 440
                    spacing: 12
                    NoticeSection {
                        visible: strip.notices.HasCheckGaps
                        text: "Not fully checked"
                        notice: strip.notices.CheckGapNotice
                        colour: Theme.WarnBrush
                    }
                    NoticeSection {
                        visible: strip.notices.HasCopies
                        text: "Duplicate frames"
                        notice: strip.notices.CopiesNotice
                    }
                    NoticeSection {
                        visible: strip.notices.HasMixedRigs
                        text: "Several setups"
                        notice: strip.notices.MixedRigNotice
                    }
                }
            }
        }
    }

    VOpenDialog {
        id: starDbDialog
        objectName: "StarDbFileDialog"
        title: "Choose the star database file"
        nameFilters: ["Star databases (*.vddb *.zst)", "All files (*)"]
        onChosen: file => strip.starDb.InstallFromFileUrl(file)
    }
}
