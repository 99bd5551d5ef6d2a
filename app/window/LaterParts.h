#pragma once

class QQuickWindow;

namespace halvorn::app {

// The parts of the main window its start leaves out (the kit's LaterPart loaders): made between frames once the
// window's first frame is on the screen. UI thread only.
class LaterParts {
public:
    // Tells the window (its `firstFrameShown`) once its first frame has been shown, which starts the making.
    static void StartAfterFirstFrame(QQuickWindow& window);
    // Whether the window's first frame has been shown and every part its start left out is made since.
    static bool AllMade(const QQuickWindow& window);
};

} // namespace halvorn::app
