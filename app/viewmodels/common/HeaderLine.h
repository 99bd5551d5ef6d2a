#pragma once

#include <QString>

namespace halvorn::app {

// One card of a frame's FITS header as the header panel lists it.
struct HeaderLine {
    QString Keyword;
    QString Value;
    QString Comment;

    bool HasValue() const { return !Value.isEmpty(); }
    bool HasComment() const { return !Comment.isEmpty(); }
    // The line shown: "EXPTIME = 300 / seconds", "END", or a lone comment.
    QString Text() const;

    bool operator==(const HeaderLine&) const = default;
    QString ToString() const;
};

} // namespace halvorn::app
