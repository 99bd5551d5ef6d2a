/*
 * Replaces each unfit character in place by one underscore, so the length stays: "a:b" becomes
 * "a_b".
 */
#include "viewmodels/common/FileNameChars.h"

namespace halvorn::app {

QString FileNameChars(QString name, bool keepBlanks) {
    constexpr char16_t Delete = 0x7f;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == Delete || QStringLiteral("/\\<>:\"|?*").contains(c) ||
            (!keepBlanks && c == ' ')) {
            c = '_';
        }
    }
    return name;
}

} // namespace halvorn::app
