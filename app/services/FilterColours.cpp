/*
 * Splits a filter name into lower-case tokens and looks them up in a fixed table of seven filters.
 * The constructor passes the table's colours through night vision into m_order, and later calls
 * use those mapped colours. Of does the lookup; Rank and Brush build on its result. Only the brush
 * map changes after construction, which is why it alone has a lock.
 */
#include "services/FilterColours.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace halvorn::app {
namespace {

struct KnownFilter {
    QRgb Colour;
    std::vector<std::string_view> Aliases; // lower-case tokens that name it
};

// The order here is the order of m_order and so the rank that Rank returns. Rank finds its index
// by colour, so the mapped colours must stay distinct.
const std::array<KnownFilter, 7>& KnownFilters() {
    static const std::array<KnownFilter, 7> filters{{
        {qRgb(0xE6, 0xED, 0xF3), {"l", "lum", "luminance", "clear"}},
        {qRgb(0xE5, 0x48, 0x4D), {"r", "red"}},
        {qRgb(0x6C, 0xD9, 0x4F), {"g", "green"}},
        {qRgb(0x4C, 0x8D, 0xFF), {"b", "blue"}},
        {qRgb(0xC2, 0x26, 0x4A), {"ha", "halpha", "alpha"}},
        {qRgb(0x1F, 0xB5, 0xC9), {"oiii", "o3", "oxygen"}},
        {qRgb(0xE8, 0x90, 0x3A), {"sii", "s2", "sulfur", "sulphur"}},
    }};
    return filters;
}

// Words of filters that pass several bands (dual-band, tri-band and light-pollution filters).
constexpr std::array<std::string_view, 9> MultiBandWords{"duo",      "dual", "extreme",       "enhance", "uhc",
                                                         "cls",      "nbz",  "multispectral", "tri"};

bool IsBlank(const QString& name) {
    return name.trimmed().isEmpty();
}

// Only these characters split a name into tokens; other white space does not.
QStringList Tokens(const QString& lowered) {
    QStringList tokens;
    QString current;
    for (const QChar c : lowered) {
        // Separators in a row make no empty token: "Ha (7 nm)" gives ha, 7 and nm.
        if (QStringView(u" -_/(),.+&:").contains(c)) {
            if (!current.isEmpty()) {
                tokens.push_back(current);
                current.clear();
            }
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) {
        tokens.push_back(current);
    }
    return tokens;
}

} // namespace

FilterColours::FilterColours(const NightVision& night) {
    for (std::size_t i = 0; i < m_order.size(); ++i) {
        m_order[i] = night.Map(QColor::fromRgb(KnownFilters()[i].Colour));
    }
}

std::optional<QColor> FilterColours::Of(const QString& name) const {
    if (IsBlank(name)) {
        return std::nullopt;
    }
    const QStringList tokens = Tokens(name.toLower());
    // Checked before the aliases, or "Dual Ha OIII" would take the colour of Ha. Words match
    // anywhere in a token, so "triband" is found by "tri".
    const bool multiBand = std::any_of(tokens.begin(), tokens.end(), [](const QString& token) {
        return std::any_of(MultiBandWords.begin(), MultiBandWords.end(), [&](std::string_view word) {
            return token.contains(QLatin1String(word.data(), static_cast<qsizetype>(word.size())));
        });
    });
    if (multiBand) {
        return std::nullopt;
    }
    // The first token that equals an alias decides. "H-alpha" becomes h and alpha, and the second
    // gives Ha.
    for (const QString& token : tokens) {
        for (std::size_t i = 0; i < KnownFilters().size(); ++i) {
            for (const auto alias : KnownFilters()[i].Aliases) {
                if (token == QLatin1String(alias.data(), static_cast<qsizetype>(alias.size()))) {
                    return m_order[i];
                }
            }
        }
    }
    return std::nullopt;
}

int FilterColours::Rank(const QString& name) const {
    if (IsBlank(name)) {
        return NoNameRank;
    }
    const auto colour = Of(name);
    if (!colour) {
        return NoColourRank;
    }
    const auto found = std::find(m_order.begin(), m_order.end(), *colour);
    return found == m_order.end() ? NoColourRank : static_cast<int>(found - m_order.begin());
}

QBrush FilterColours::Brush(const QString& name) const {
    const auto colour = Of(name);
    if (!colour) {
        return QBrush(Qt::transparent);
    }
    const std::scoped_lock lock(m_brushLock);
    // Builds a brush only for a new colour; the returned copy is made while the lock is held.
    auto [entry, added] = m_brushes.try_emplace(colour->rgba(), *colour);
    return entry->second;
}

} // namespace halvorn::app
