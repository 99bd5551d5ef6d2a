#pragma once

#include <QPoint>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QTest>

#include <chrono>
#include <optional>

namespace halvorn::testing {

// Where a click on the item lands in its window, at `local` in the item (its centre by default). Rows, columns
// and layouts place what was just made only when the window next polishes; a click sent sooner lands where the
// item was made (on a menu's first entry, or a card's first button), not where it is drawn. So the item and the
// items around it are polished first, the inner ones first, as the outer ones place them by their sizes.
inline QPoint ClickPoint(QQuickItem& item, std::optional<QPointF> local = std::nullopt) {
    for (QQuickItem* placed = &item; placed != nullptr; placed = placed->parentItem()) {
        placed->ensurePolished();
    }
    return item.mapToScene(local.value_or(QPointF(item.width() / 2, item.height() / 2))).toPoint();
}

// Whether the item's place in its window stays the same over five polls 20 ms apart (an unfolding card or a
// scrolling column has ended) within the limit.
inline bool StandsStill(const QQuickItem& item, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    QRectF last;
    int still = 0;
    return QTest::qWaitFor(
        [&] {
            const QRectF now = item.mapRectToScene(QRectF(0, 0, item.width(), item.height()));
            still = now == last ? still + 1 : 0;
            last = now;
            QTest::qWait(20);
            return still >= 5;
        },
        static_cast<int>(limit.count()));
}

} // namespace halvorn::testing
