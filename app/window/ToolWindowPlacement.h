#pragma once

class QQuickWindow;

namespace halvorn::app {

// Where the program's tool windows (editor, workflows, mosaic stitcher) stand: over their owner, centred on it, so
// they open where the user is looking and stay above it.
void PlaceBesideOwner(QQuickWindow& window, QQuickWindow* owner);

// Shows a tool window that is already open in front of the others, restored when it was minimised.
void BringToolWindowToFront(QQuickWindow& window);

} // namespace halvorn::app
