/*
 * Keeps one list of masters and one chosen index per kind, both found by the kind's number. Set
 * and Choose are the two ways to change them, and both leave the index inside a filled list, so
 * Chosen can use it unchecked. MasterOptionList turns the entries into maps for QML.
 */
#include "viewmodels/masters/MasterKindLists.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace halvorn::app {

MasterOption MasterOption::None() {
    return {.Display = QStringLiteral("None"), .Short = QStringLiteral("None")};
}

QVariantList MasterOptionList(const std::vector<MasterOption>& options) {
    QVariantList list;
    for (const MasterOption& option : options) {
        list.append(QVariantMap{{QStringLiteral("Display"), option.Display},
                                {QStringLiteral("Short"), option.Short},
                                {QStringLiteral("Automatic"), option.Automatic},
                                {QStringLiteral("Path"),
                                 option.Path ? QVariant(QString::fromStdString(*option.Path)) : QVariant()}});
    }
    return list;
}

const MasterOption* MasterKindLists::Chosen(MasterKind kind) const {
    const auto& options = m_options[Idx(kind)];
    return options.empty() ? nullptr : &options[static_cast<std::size_t>(m_selected[Idx(kind)])];
}

void MasterKindLists::Set(MasterKind kind, std::vector<MasterOption> options, int selected) {
    m_options[Idx(kind)] = std::move(options);
    const int last = static_cast<int>(m_options[Idx(kind)].size()) - 1;
    // An empty list takes index 0, which Chosen never reads; with three entries a wish for 7
    // becomes 2 and -1 becomes 0.
    m_selected[Idx(kind)] = last < 0 ? 0 : std::clamp(selected, 0, last);
}

bool MasterKindLists::Choose(MasterKind kind, int index) {
    if (index < 0 || index >= static_cast<int>(m_options[Idx(kind)].size())) {
        return false;
    }
    m_selected[Idx(kind)] = index;
    return true;
}

std::optional<int> MasterKindLists::IndexOfPath(MasterKind kind, const std::optional<std::string>& path) const {
    const auto& options = m_options[Idx(kind)];
    // The automatic entry has no path either, so without the first test a search for no path could
    // stop at it instead of at "None".
    const auto found =
        std::ranges::find_if(options, [&](const MasterOption& option) { return !option.Automatic && option.Path == path; });
    return found == options.end() ? std::nullopt : std::optional(static_cast<int>(found - options.begin()));
}

} // namespace halvorn::app
