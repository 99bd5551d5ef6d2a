import QtQuick
import QtQuick.Controls
import Veldrin

// The status bar's way to the account card: "ACCOUNT", with the signed-in account's mark (a dot in the good colour)
// while someone is signed in.
Button {
    id: button
    required property QtObject publish

    objectName: "AccountButton"
    // What the probe reads: the face as one line.
    text: publish.IsSignedIn ? "ACCOUNT signed in" : "ACCOUNT"
    focusPolicy: Qt.NoFocus
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 2
    bottomPadding: 2
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)
    ToolTip.visible: hovered
    ToolTip.text: "Veldrin and your Orbisk account"
    background: Rectangle { color: button.hovered ? Theme.C_1B212B : "transparent"; radius: 4 }
    contentItem: Row {
        spacing: 6
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: Theme.GoodBrush
            visible: button.publish.IsSignedIn
        }
        SectionLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: "ACCOUNT"
        }
    }
    onClicked: publish.OpenAccountCommand.Run()
}
