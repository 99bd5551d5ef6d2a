import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Veldrin

// The account card: who is signed in to the observation-log service, the browser sign-in, and the two ways of
// finishing one by hand (the link the browser shows, or an API token). It lies above the status bar and closes only
// by Close and Esc; the sign-in itself is the account's view model's, the card shows its texts and runs its commands.
ModalCard {
    id: account
    required property QtObject viewModel
    readonly property QtObject publish: viewModel.Publish

    shown: publish.AccountCardOpen
    cardName: "AccountCard"
    cardWidth: 540

    // Seldom opened: made at its first showing.
    deferred: Component {
        Item {
            anchors.fill: parent
            implicitHeight: column.implicitHeight + 44
            ColumnLayout {
                id: column
                anchors.fill: parent
                anchors.leftMargin: 24
                anchors.rightMargin: 24
                anchors.topMargin: 22
                anchors.bottomMargin: 22
                spacing: 14

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: box.implicitHeight + 20
                    color: Theme.C_0E131B
                    border.width: 1
                    border.color: Theme.C_1B212B
                    radius: 8

                    ColumnLayout {
                        id: box
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        anchors.topMargin: 10
                        anchors.bottomMargin: 10
                        spacing: 8

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            VText {
                                objectName: "AccountStatusText"
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                text: account.publish.AccountStatus
                                // Pulses while the browser sign-in waits: something is under way.
                                working: account.publish.IsSigningIn
                                wrapMode: Text.Wrap
                            }
                            VButton {
                                objectName: "SignInButton"
                                kind: "accent"
                                Layout.leftMargin: 8
                                Layout.minimumWidth: 96
                                text: account.publish.SignInButtonText
                                visible: account.publish.CanSignIn
                                enabled: account.publish.SignInCommand.CanRun
                                onClicked: account.publish.SignInCommand.Run()
                            }
                            VButton {
                                objectName: "CancelSignInButton"
                                Layout.leftMargin: 8
                                text: "Cancel"
                                visible: account.publish.IsSigningIn
                                onClicked: account.publish.CancelSignIn()
                            }
                            VButton {
                                objectName: "SignOutButton"
                                Layout.leftMargin: 8
                                text: "Sign out"
                                visible: account.publish.CanSignOut
                                onClicked: account.publish.SignOutCommand.Run()
                            }
                        }
                        Muted {
                            objectName: "PurposeText"
                            Layout.fillWidth: true
                            text: account.publish.Purpose
                            wrapMode: Text.Wrap
                        }
                        Muted {
                            objectName: "StorageNoteText"
                            Layout.fillWidth: true
                            text: account.publish.StorageNote
                            wrapMode: Text.Wrap
                            visible: text !== ""
                        }
                        VCheckBox {
                            objectName: "KeepSignedInBox"
                            text: "Do not keep me signed in"
                            checked: !account.publish.KeepSignedIn
                            onToggled: account.publish.KeepSignedIn = !checked
                        }
                        Muted {
                            objectName: "ServerNoteText"
                            Layout.fillWidth: true
                            text: account.publish.ServerNote
                            wrapMode: Text.Wrap
                            visible: account.publish.IsCustomServer
                        }
                        VButton {
                            objectName: "TroubleSigningInButton"
                            kind: "link"
                            Layout.alignment: Qt.AlignLeft
                            text: "Trouble signing in?"
                            visible: !account.publish.IsSignedIn
                            ToolTip.visible: hovered
                            ToolTip.text: "Finish a sign-in by hand - paste the link from your browser, or use an API token"
                            onClicked: account.publish.ToggleManualSignInCommand.Run()
                        }
                        ColumnLayout {
                            objectName: "ManualSignInPanel"
                            Layout.fillWidth: true
                            spacing: 8
                            visible: account.publish.IsManualSignInVisible
                            Muted {
                                Layout.fillWidth: true
                                text: "Only needed if the browser cannot hand the sign-in back to this app."
                                wrapMode: Text.Wrap
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3
                                visible: account.publish.SignInUrl !== ""
                                Muted { text: "If no browser opened, visit this address:" }
                                TextEdit {
                                    objectName: "SignInUrlText"
                                    Layout.fillWidth: true
                                    text: account.publish.SignInUrl
                                    readOnly: true
                                    selectByMouse: true
                                    color: Theme.C_8FA6BF
                                    selectionColor: Theme.AccentBrush
                                    font.pixelSize: 11
                                    wrapMode: TextEdit.WrapAnywhere
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                VTextField {
                                    objectName: "CallbackUrlBox"
                                    Layout.fillWidth: true
                                    Layout.minimumHeight: 30
                                    placeholderText: "Paste the orbisk://auth?token=… link from the browser"
                                    text: account.publish.CallbackUrl
                                    onTextEdited: account.publish.CallbackUrl = text
                                }
                                VButton {
                                    objectName: "CompleteSignInButton"
                                    Layout.leftMargin: 8
                                    Layout.minimumWidth: 130
                                    text: "Complete sign-in"
                                    enabled: account.publish.CompleteSignInCommand.CanRun
                                    onClicked: account.publish.CompleteSignInCommand.Run()
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 0
                                // What the probe and the tests read as the box's text: the bullets shown, never the
                                // token itself.
                                Item {
                                    objectName: "ApiTokenBox"
                                    readonly property string text: tokenField.displayText
                                    readonly property alias field: tokenField
                                    Layout.fillWidth: true
                                    Layout.minimumHeight: 30
                                    implicitHeight: tokenField.implicitHeight
                                    VTextField {
                                        id: tokenField
                                        anchors.fill: parent
                                        echoMode: TextInput.Password
                                        passwordCharacter: "•"
                                        placeholderText: "Or paste an API token"
                                        text: account.publish.ApiTokenInput
                                        onTextEdited: account.publish.ApiTokenInput = text
                                    }
                                }
                                VButton {
                                    objectName: "UseTokenButton"
                                    Layout.leftMargin: 8
                                    Layout.minimumWidth: 96
                                    text: "Use token"
                                    enabled: account.publish.UseTokenCommand.CanRun
                                    onClicked: account.publish.UseTokenCommand.Run()
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    VButton {
                        objectName: "AccountCloseButton"
                        text: "Close"
                        onClicked: account.publish.CloseAccountCommand.Run()
                    }
                }
            }
        }
    }
}
