#pragma once

#include <QPointF>

class QEvent;
class QQuickWindow;

namespace halvorn::app {

// The tooltips of a window's controls. A tip shows while the pointer rests on its control; a press puts the shown
// tip away, so it never stays over the menu or the content the press opened (it shows again once the pointer has
// left its control and come back). A press on an item of the tip's that does not act (a note over disabled
// buttons, a label) leaves it. UI thread only.
class ToolTips {
public:
    // Closes the shown tip when the event is a press of a mouse button or a touch.
    static void CloseOnPress(QQuickWindow& window, const QEvent& event);
    // Closes the shown tip for a press at this point of the scene.
    static void CloseShown(QQuickWindow& window, QPointF pressed);
};

} // namespace halvorn::app
