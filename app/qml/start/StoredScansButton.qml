import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The status bar's stored scans: "STORED SCANS" and how much the scan store holds; its flyout explains the store
// and offers the two ways of tidying it. Shown only while the store is open.
Button {
    id: button
    required property QtObject store

    objectName: "StoredScansButton"
    // What the probe reads: the face as one line.
    text: "STORED SCANS " + store.CacheSummary
    visible: store.HasScanCache
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 2
    bottomPadding: 2
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
    ToolTip.visible: hovered && !flyout.visible
    ToolTip.text: "Scanned frames are remembered, so unchanged ones aren't read again."
    background: Rectangle { color: button.hovered ? Theme.C_1B212B : "transparent"; radius: 4 }
    contentItem: Row {
        spacing: 6
        SectionLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "STORED SCANS"
        }
        Muted {
            anchors.verticalCenter: parent.verticalCenter
            text: button.store.CacheSummary
            size: 12
        }
    }
    onClicked: flyout.open()

    // Above the button, its right edge on the button's.
    Flyout {
        id: flyout
        x: button.width - width
        y: -height - 4
        padding: 12
        focus: true
        // 300 wide: the texts wrap within it (a layout's own width is its rows').
        contentItem: ColumnLayout {
            objectName: "StoredScansFlyout"
            spacing: 10
            Muted {
                Layout.fillWidth: true
                Layout.preferredWidth: 300
                wrapMode: Text.Wrap
                size: 12
                text: "Each scanned frame's header and measurements are stored. A rescan skips unchanged frames, so a big folder takes seconds. Threshold changes still apply."
            }
            Muted {
                Layout.fillWidth: true
                Layout.preferredWidth: 300
                wrapMode: Text.Wrap
                size: 12
                text: "Frames deleted from a folder are forgotten when that folder is scanned again. To tidy up everything at once:"
            }
            VButton {
                objectName: "ForgetMissingScansButton"
                Layout.fillWidth: true
                text: "Remove frames no longer on disk"
                enabled: !button.store.IsCleaningCache
                ToolTip.visible: hovered
                ToolTip.text: "Checks every stored frame and forgets the ones whose file is gone, then shrinks the file. Frames on a drive or share that is not connected now are left alone."
                onClicked: button.store.ForgetMissingScansCommand.Run()
            }
            VButton {
                objectName: "ForgetAllScansButton"
                Layout.fillWidth: true
                kind: "danger"
                text: "Forget all stored scans"
                // The confirm card asks; the flyout does not wait for its answer.
                onClicked: {
                    flyout.close()
                    button.store.ForgetScanCacheCommand.Run()
                }
            }
        }
    }
}
