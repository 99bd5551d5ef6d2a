import QtQuick

// A part of the main window that its start does not show, made between frames once the window's first frame is
// on the screen (the view code then sets the window's `firstFrameShown`), so that the first frame does not wait for
// it. Shown before that, or asked for with `now()` (a shortcut, a dialog's opening), it is made at once. Once made
// it stays, hidden or shown as its place says.
Loader {
    id: part
    readonly property bool made: status === Loader.Ready
    property bool asked: false
    // The window's start is over: every part still to be made is made between frames.
    readonly property bool due: Window.window !== null && Window.window.firstFrameShown === true
    readonly property bool wanted: visible || asked

    active: due || wanted
    asynchronous: !wanted

    // The part's object, made now if it was not yet.
    function now() {
        asked = true
        return item
    }
}
