import QtQuick
import Veldrin

// The program's folder dialog (FileChooser in its folder mode). It opens with `openIn(folder)` in a folder that
// exists (`openNear` where it last chose, when it has); its Open hands `chosen` the folder selected in it, else
// the folder it shows (so a folder without subfolders is chosen from inside it).
FileChooser {
    id: dialog
    signal chosen(url folder)

    fileMode: 3
    onChosenUrls: urls => chosen(urls[0])
    // The probe's answer, as if the user had chosen the folder.
    function acceptPaths(urls) {
        close()
        if (urls.length > 0)
            chosen(urls[0])
    }
}
