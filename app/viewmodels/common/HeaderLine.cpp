/*
 * Formats a header card as one display line, and as a dump of its fields that includes that line.
 */
#include "viewmodels/common/HeaderLine.h"

namespace halvorn::app {

namespace {
constexpr int KeywordField = 8; // keywords are left-aligned in the width a FITS card gives them
}

QString HeaderLine::Text() const {
    if (Keyword.isEmpty() && Value.isEmpty()) {
        return Comment;
    }
    // Pads without truncating: a keyword longer than eight characters stays whole and pushes the
    // equals sign right.
    const QString keyword = Keyword.leftJustified(KeywordField);
    if (Value.isEmpty()) {
        QString line = keyword + " " + Comment;
        // "END" without a comment is nine characters long here, six of them trailing spaces; the
        // loop cuts it back to "END".
        while (!line.isEmpty() && line.back().isSpace()) {
            line.chop(1);
        }
        return line;
    }
    return keyword + "= " + Value + (Comment.isEmpty() ? QString() : " / " + Comment);
}

QString HeaderLine::ToString() const {
    const auto flag = [](bool on) { return on ? QString("True") : QString("False"); };
    return "HeaderLine { Keyword = " + Keyword + ", Value = " + Value + ", Comment = " + Comment +
           ", HasComment = " + flag(HasComment()) + ", HasValue = " + flag(HasValue()) + ", Text = " + Text() + " }";
}

} // namespace halvorn::app
