import QtQuick
import QtQuick.Dialogs
import Veldrin

// The program's folder dialog: Qt's own, without the platform's, kept by its guard to what Qt 6.4 can take. It
// opens with `openIn(folder)` in a folder that exists (`openNear` where it last chose, when it has); its Open hands `chosen` the folder selected in it, else the
// folder it shows (so a folder without subfolders can be chosen from inside it).
FolderDialog {
    id: dialog
    signal chosen(url folder)
    readonly property FileDialogGuard guard: FileDialogGuard { dialog: dialog }

    options: FolderDialog.DontUseNativeDialog

    function openIn(folder) {
        guard.Open(folder, "")
    }
    function openNear(folder) {
        guard.OpenNear(folder, "")
    }
    onAccepted: chosen(guard.ChosenFolder())
    // The probe's answer, as if the user had chosen the folder.
    function acceptPaths(urls) {
        close()
        if (urls.length > 0)
            chosen(urls[0])
    }
}
