#include "window/ToolTips.h"

#include <QEvent>
#include <QMetaObject>
#include <QPointerEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace halvorn::app {

void ToolTips::CloseOnPress(QQuickWindow& window, const QEvent& event) {
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::TouchBegin) {
        return;
    }
    const QList<QEventPoint>& points = static_cast<const QPointerEvent&>(event).points();
    if (!points.isEmpty()) {
        CloseShown(window, points.first().scenePosition());
    }
}

// The window's pop-ups lie on its overlay, a child of the window's root item; a tip is the item of a tooltip
// pop-up, placed by the item it explains.
void ToolTips::CloseShown(QQuickWindow& window, QPointF pressed) {
    const QQuickItem* root = window.contentItem();
    if (root == nullptr) {
        return;
    }
    for (const QQuickItem* layer : root->childItems()) {
        if (!layer->inherits("QQuickOverlay")) {
            continue;
        }
        for (QQuickItem* popup : layer->childItems()) {
            QObject* tip = popup->parent();
            if (!popup->isVisible() || tip == nullptr || !tip->inherits("QQuickToolTip")) {
                continue;
            }
            // A press on what the tip explains that does nothing there (a note over disabled buttons, a label)
            // leaves the tip: the user may be asking why nothing happens.
            const auto* explained = tip->property("parent").value<QQuickItem*>();
            const bool acts = explained == nullptr || (explained->inherits("QQuickControl") && explained->isEnabled());
            if (!acts && explained->contains(explained->mapFromScene(pressed))) {
                continue;
            }
            QMetaObject::invokeMethod(tip, "close");
        }
    }
}

} // namespace halvorn::app
