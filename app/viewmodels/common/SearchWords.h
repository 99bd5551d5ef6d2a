#pragma once

#include <QString>
#include <QStringList>

namespace halvorn::app {

// The words of a search box and the test the rail's searches share: every word somewhere in the text, case ignored.
struct SearchWords {
    // The text split at white space, empty pieces dropped.
    static QStringList Of(const QString& search);
    // Whether every word occurs in the text, ignoring case; true without words.
    static bool AllIn(const QString& text, const QStringList& words);
};

} // namespace halvorn::app
