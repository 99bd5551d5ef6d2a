import QtQuick
import QtQuick.Dialogs
import Veldrin

// The program's dialog for one file to open: Qt's own, without the platform's, kept by its guard to what Qt 6.4
// can take (a folder typed in its path box is gone to without its crash). Its Open hands `chosen` the file
// selected; a cancelled dialog hands nothing.
FileDialog {
    id: dialog
    signal chosen(url file)
    readonly property FileDialogGuard guard: FileDialogGuard { dialog: dialog }

    fileMode: FileDialog.OpenFile
    options: FileDialog.DontUseNativeDialog

    onAccepted: {
        if (selectedFile.toString() !== "")
            chosen(selectedFile)
    }
    // The probe's answer, as if the user had chosen the file.
    function acceptPaths(urls) {
        close()
        if (urls.length > 0)
            chosen(urls[0])
    }
}
