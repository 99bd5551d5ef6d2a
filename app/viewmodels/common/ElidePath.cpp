#include "viewmodels/common/ElidePath.h"

#include <QFontMetricsF>
#include <QStringList>

namespace halvorn::app {

QString ElidePath(const QString& text, const QFont& font, double width) {
    const QFontMetricsF metrics(font);
    const auto fits = [&](const QString& candidate) { return metrics.horizontalAdvance(candidate) <= width; };
    if (fits(text)) {
        return text;
    }
    QString trimmed = text;
    while (trimmed.size() > 1 && trimmed.endsWith('/')) {
        trimmed.chop(1);
    }
    const QStringList parts = trimmed.split('/');
    // The kept start: the first name, with the empty part before it of an absolute path.
    const qsizetype first = parts.size() > 1 && parts.front().isEmpty() ? 1 : 0;
    const qsizetype last = parts.size() - 1;
    const qsizetype middle = last - first - 1; // names that may be dropped
    if (middle < 1) {
        return text;
    }
    QString shortest;
    // Drops 1, 2, … names, the run of dropped names centred on the middle, until the path fits.
    for (qsizetype dropped = 1; dropped <= middle; ++dropped) {
        const qsizetype from = first + 1 + (middle - dropped) / 2;
        QStringList kept = parts.mid(0, from);
        kept << QStringLiteral("…");
        kept << parts.mid(from + dropped);
        shortest = kept.join('/');
        if (fits(shortest)) {
            return shortest;
        }
    }
    return shortest;
}

} // namespace halvorn::app
