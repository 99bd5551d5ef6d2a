import QtQuick
import Veldrin

// The program's save dialog (FileChooser in its save mode). It opens with `openIn(folder, name)` in a folder that
// exists (`openNear` in the folder it last saved in, when it has), keeps the typed name across folders, and its
// Save (or Return) hands `chosen` the file the name box holds: a full path typed there as it is, a bare name in
// the folder shown, with the default suffix when it has none.
FileChooser {
    id: dialog
    signal chosen(url file)

    fileMode: 2
    onChosenUrls: urls => chosen(urls[0])
    // The probe's answer, as if the user had chosen the file.
    function acceptPaths(urls) {
        close()
        if (urls.length > 0)
            chosen(urls[0])
    }
}
