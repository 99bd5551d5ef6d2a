/*
 * Turns one described stack file into what its row shows: a name, a line of facts, a role and a
 * colour. The role is kept only as an index, and the letter and the colour are worked out from it
 * on each read, so one change signal covers them all.
 */
#include "viewmodels/combine/CombineFileRow.h"

#include "stores/StackStore.h"

#include "services/FilterColours.h"
#include "viewmodels/common/PropertyRule.h"

#include <filesystem>

namespace halvorn::app {

const QStringList& CombineFileRow::RoleNames() {
    // The first seven entries must keep the order of RoleLetters, because one index reads both
    // lists.
    static const QStringList names = {QStringLiteral("Luminance"), QStringLiteral("Red"), QStringLiteral("Green"),
                                      QStringLiteral("Blue"),      QStringLiteral("Ha"),  QStringLiteral("OIII"),
                                      QStringLiteral("SII"),       QStringLiteral("Not used")};
    return names;
}

// m_detail is built from m_file, not from the parameter that was moved into it, so m_file has to
// stay declared before m_detail.
CombineFileRow::CombineFileRow(StackFile file, const FilterColours& colours, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_colours(colours), m_detail(DetailOf(m_file)),
      m_roleIndex(NotUsedIndex) {
    if (m_file.Role) {
        // The position in RoleLetters is the index: 'H' is found at 4, which RoleNames shows as
        // "Ha". A letter that is not found leaves the row at "Not used".
        const std::size_t at = RoleLetters.find(*m_file.Role);
        if (at != std::string_view::npos) {
            m_roleIndex = static_cast<int>(at);
        }
    }
}

QString CombineFileRow::Name() const {
    return QString::fromStdString(StackStore::NameOf(m_file.Path, m_file.Target, m_file.Filter, m_file.DateObs));
}

void CombineFileRow::SetRoleIndex(int index) {
    if (Assign(m_roleIndex, index)) {
        emit RoleIndexChanged();
    }
}

std::optional<char> CombineFileRow::Role() const {
    // NotUsedIndex is 7, the size of RoleLetters, so "Not used" falls out here together with any
    // index out of range.
    if (m_roleIndex < 0 || m_roleIndex >= static_cast<int>(RoleLetters.size())) {
        return std::nullopt;
    }
    return RoleLetters[static_cast<std::size_t>(m_roleIndex)];
}

QColor CombineFileRow::Bar() const {
    if (!Role()) {
        return QColor(Qt::transparent);
    }
    // The colour is looked up by the shown name, such as "Ha", not by the letter. The test above
    // keeps the index within the list.
    return m_colours.Of(RoleNames().at(m_roleIndex)).value_or(QColor(Qt::transparent));
}

QString CombineFileRow::DetailOf(const StackFile& file) {
    QStringList parts;
    parts << QStringLiteral("%1 × %2").arg(file.Width).arg(file.Height);
    if (!file.Target.empty()) {
        parts << QString::fromStdString(file.Target);
    }
    parts << (file.Filter.empty() ? QStringLiteral("no FILTER in the header")
                                  : QStringLiteral("FILTER ") + QString::fromStdString(file.Filter));
    if (file.IsColour) {
        parts << QStringLiteral("color: its brightness is used");
    }
    return parts.join(QStringLiteral(" · "));
}

} // namespace halvorn::app
