import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Veldrin

// Annotate: a finished picture or stack chosen or dropped, shown at once, placed on the sky and drawn with its
// objects, stars, constellations, grid, compass and scale bar, with close-ups of the ticked objects beside it; the
// side panel sets how, saves and copies it. Every control binds the annotate model; the view holds no state.
Item {
    id: view
    objectName: "AnnotateView"
    required property QtObject model
    required property QtObject actions
    required property QtObject controller

    // A drop the model cannot take now (busy) goes on to the main window's own handling.
    DropArea {
        anchors.fill: parent
        onEntered: drag => {
            drag.accepted = !view.model.Busy
            if (drag.accepted)
                drag.action = Qt.CopyAction
        }
        onDropped: drop => {
            drop.action = Qt.CopyAction
            if (view.actions.Drop(drop.hasUrls ? drop.urls : []))
                drop.accept()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The empty state.
            Item {
                anchors.fill: parent
                anchors.margins: 18
                visible: view.model.ShowLanding
                Rectangle {
                    objectName: "AnnotateLanding"
                    anchors.centerIn: parent
                    width: Math.min(560, parent.width)
                    height: landing.implicitHeight + 60
                    radius: 12
                    color: Theme.C_0E131B
                    border.color: Theme.C_222A36
                    ColumnLayout {
                        id: landing
                        anchors.fill: parent
                        anchors.leftMargin: 34
                        anchors.rightMargin: 34
                        anchors.topMargin: 30
                        anchors.bottomMargin: 30
                        spacing: 12
                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            width: 56
                            height: 56
                            radius: 28
                            color: Theme.C_141A23
                            border.color: Theme.C_222A36
                            Icon {
                                anchors.centerIn: parent
                                width: 28
                                height: 28
                                path: Icons.sky
                                colour: Theme.AccentBrush
                                strokeWidth: 1.4
                            }
                        }
                        VText {
                            Layout.alignment: Qt.AlignHCenter
                            text: "Annotate a picture"
                            size: 18
                            font.weight: 600
                        }
                        VText {
                            Layout.fillWidth: true
                            text: "Its place on the sky is found from its stars, and the galaxies, nebulae, clusters and bright stars in it are named, as the editor's Annotations draw them. Save it at full size. A JPEG, PNG or TIFF, a FITS or XISF stack, or a finished picture from any program."
                            size: 12.5
                            color: Theme.C_9AA6B4
                            lineHeight: 18
                            lineHeightMode: Text.FixedHeight
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                        }
                        VButton {
                            objectName: "AnnotateChooseButton"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.minimumWidth: 170
                            kind: "accent"
                            text: "Choose a picture\u2026"
                            onClicked: openDialog.open()
                        }
                        VText {
                            Layout.alignment: Qt.AlignHCenter
                            kind: "muted"
                            size: 11.5
                            text: "or drop it here"
                        }
                        VText {
                            objectName: "AnnotateLandingNote"
                            Layout.fillWidth: true
                            visible: text !== ""
                            size: 12
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: view.model.NoteIsError ? Theme.WarnBrush : Theme.TextPrimaryBrush
                            text: view.model.Note
                        }
                    }
                }
            }

            // The picture area.
            ColumnLayout {
                objectName: "AnnotatePictureArea"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.topMargin: 10
                anchors.rightMargin: 8
                anchors.bottomMargin: 10
                visible: view.model.HasPicture
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    VText {
                        objectName: "AnnotateFileName"
                        Layout.fillWidth: true
                        text: view.model.FileName
                        size: 14
                        font.weight: 600
                        elide: Text.ElideRight
                    }
                    VButton {
                        objectName: "AnnotateChooseAnotherButton"
                        text: "Choose another\u2026"
                        size: 12
                        enabled: view.model.Idle
                        onClicked: openDialog.open()
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    color: Theme.C_07090D
                    radius: 6
                    clip: true
                    PictureItem {
                        objectName: "AnnotatePicture"
                        anchors.fill: parent
                        fit: true
                        smooth: true
                        image: view.model.Picture
                    }
                    Rectangle {
                        objectName: "AnnotateBusyBadge"
                        visible: view.model.Busy
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 10
                        width: busyRow.implicitWidth + 24
                        height: busyRow.implicitHeight + 12
                        radius: 6
                        color: Theme.C_E60E131B
                        RowLayout {
                            id: busyRow
                            anchors.centerIn: parent
                            spacing: 10
                            ProgressBar {
                                Layout.preferredWidth: 80
                                indeterminate: true
                            }
                            VText {
                                size: 12
                                text: view.model.Note
                                color: view.model.NoteIsError ? Theme.WarnBrush : Theme.TextPrimaryBrush
                            }
                        }
                    }
                }
            }
        }

        AnnotateSidePanel {
            Layout.preferredWidth: 320
            Layout.fillHeight: true
            model: view.model
            controller: view.controller
            onSave: {
                saveDialog.openNear(openDialog.currentFolder.toString(), view.model.SuggestedName)
            }
            onCopy: view.actions.Copy()
        }
    }

    VOpenDialog {
        id: openDialog
        objectName: "AnnotateOpenDialog"
        title: "Choose a picture to annotate"
        nameFilters: ["Pictures and stacks (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff *.fits *.fit *.fts *.xisf)",
                      "All (*.*)"]
        onChosen: file => view.actions.Choose(file)
    }
    VSaveDialog {
        id: saveDialog
        objectName: "AnnotateSaveDialog"
        title: "Save the annotated picture"
        defaultSuffix: "jpg"
        nameFilters: view.actions.PictureFileTypes
        onChosen: (file) => view.actions.Save(file)
    }
}
