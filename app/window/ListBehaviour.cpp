/*
 * Links a column's member name to its sort key, and from the active key and direction works out
 * what the next header click does and which triangle the header shows. It keeps no sort state: the
 * caller passes the active key as a plain number.
 */
#include "window/ListBehaviour.h"

#include <algorithm>
#include <array>
#include <utility>

namespace halvorn::app {

std::optional<SortKey> ListBehaviour::IndexFor(const QString& member) {
    // The frame list's and the results table's sort members.
    static const std::array<std::pair<const char*, SortKey>, 10> Members = {{
        {"Name", SortKey::Name},
        {"VerdictText", SortKey::Quality},
        {"TrailEllip", SortKey::Ellipticity},
        {"TrailAngle", SortKey::Angle},
        {"Fwhm", SortKey::Fwhm},
        {"Stars", SortKey::Stars},
        {"Cloud", SortKey::Glow},
        {"Altitude", SortKey::Altitude},
        {"Reasons", SortKey::Reasons},
        {"Cnn", SortKey::Ai},
    }};
    // The match is exact and case-sensitive: "fwhm" finds no key.
    const auto found = std::find_if(Members.begin(), Members.end(),
                                    [&member](const auto& entry) { return member == QLatin1String(entry.first); });
    if (found == Members.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool ListBehaviour::DescendingAfterClick(SortKey key, int activeKey, bool descending) {
    // With Fwhm active and ascending, a click on it gives true; the next gives false again, as
    // does a click on another column.
    return static_cast<int>(key) == activeKey && !descending;
}

QString ListBehaviour::HeaderText(const QString& title, const QString& member, int activeKey, bool descending) {
    const std::optional<SortKey> key = IndexFor(member);
    if (!key || static_cast<int>(*key) != activeKey) {
        return title;
    }
    return title + (descending ? QStringLiteral("  ▼") : QStringLiteral("  ▲"));
}

} // namespace halvorn::app
