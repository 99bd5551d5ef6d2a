/*
 * Splits a search into words and tests a text for all of them in whatever order: "ha m31" finds
 * "M31 Ha".
 */
#include "viewmodels/common/SearchWords.h"

#include <QRegularExpression>

#include <algorithm>

namespace halvorn::app {

QStringList SearchWords::Of(const QString& search) {
    // Static, so the pattern object is built once.
    static const QRegularExpression Blanks("\\s+");
    return search.split(Blanks, Qt::SkipEmptyParts);
}

bool SearchWords::AllIn(const QString& text, const QStringList& words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const QString& word) { return text.contains(word, Qt::CaseInsensitive); });
}

} // namespace halvorn::app
