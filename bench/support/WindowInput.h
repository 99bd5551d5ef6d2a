#pragma once

// A user's pointer on a window, sent as the window system sends it: presses, moves and releases at points of an
// item, and wheel notches.
#include <QCoreApplication>
#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace halvorn::bench {

// Where `local` in the item lies in its window, once the item and those around it are placed.
inline QPoint InWindow(QQuickItem& item, QPointF local) {
    for (QQuickItem* placed = &item; placed != nullptr; placed = placed->parentItem()) {
        placed->ensurePolished();
    }
    return item.mapToScene(local).toPoint();
}

inline void Press(QQuickWindow& window, QPoint at) {
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, at);
}

// Moves the pointer, with the button held since the last press.
inline void MoveTo(QQuickWindow& window, QPoint at) {
    QTest::mouseMove(&window, at);
}

inline void Release(QQuickWindow& window, QPoint at) {
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, at);
}

// Turns the wheel by that many notches (upwards when positive) with the pointer at `at`.
inline void Wheel(QQuickWindow& window, QPoint at, int notches) {
    const QPointF point(at);
    QWheelEvent wheel(point, window.mapToGlobal(point), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&window, &wheel);
}

} // namespace halvorn::bench
