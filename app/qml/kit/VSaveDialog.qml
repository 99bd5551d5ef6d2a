import QtQuick
import QtQuick.Dialogs
import Veldrin

// The program's save dialog: Qt's own, without the platform's, kept by its guard to what Qt 6.4 can take. It opens
// with `openIn(folder, name)` in a folder that exists (`openNear` in the folder it last saved in, when it has),
// keeps the typed name across folders, and its Save (or Return) hands `chosen` the file the name box holds: a full
// path typed there as it is, a bare name in the folder shown, with the default suffix when it has none.
FileDialog {
    id: dialog
    signal chosen(url file)
    readonly property FileDialogGuard guard: FileDialogGuard { dialog: dialog }

    fileMode: FileDialog.SaveFile
    acceptLabel: "Save"
    options: FileDialog.DontUseNativeDialog

    function openIn(folder, name) {
        guard.Open(folder, name)
    }
    function openNear(folder, name) {
        guard.OpenNear(folder, name)
    }
    onAccepted: {
        const file = guard.ChosenFile()
        if (file.toString() !== "")
            chosen(file)
    }
    // The probe's answer, as if the user had chosen the file.
    function acceptPaths(urls) {
        close()
        if (urls.length > 0)
            chosen(urls[0])
    }
}
