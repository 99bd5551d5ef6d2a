import QtQuick
import Veldrin

// The program's dialog for files to open (FileChooser in its open mode): one file, or several with `multiple`
// (Ctrl/Shift-click, Shift+↑/↓, Ctrl+A). Its Open hands `chosen` the first file chosen and `chosenFiles` all of
// them in the list's order; a cancelled dialog hands nothing.
FileChooser {
    id: dialog
    property bool multiple: false
    signal chosen(url file)
    signal chosenFiles(var files)

    fileMode: multiple ? 1 : 0
    onChosenUrls: urls => {
        chosen(urls[0])
        chosenFiles(urls)
    }
    // The probe's answer, as if the user had chosen the files.
    function acceptPaths(urls) {
        close()
        if (urls.length > 0) {
            chosen(urls[0])
            chosenFiles(urls)
        }
    }
}
