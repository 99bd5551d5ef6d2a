#pragma once

#include "stores/MasterKind.h"

#include <QString>
#include <QVariantList>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// One entry of a list of masters of one kind: the automatic choice, "None", or a master.
struct MasterOption {
    std::optional<std::string> Path{}; // none for the automatic choice and for "None"
    QString Display{};
    bool Automatic = false;
    QString Short{};

    static MasterOption None();
    bool operator==(const MasterOption&) const = default;
};

// The entries of a kind's list as the QML boxes read them: Display, Short, Automatic and Path (null for none).
QVariantList MasterOptionList(const std::vector<MasterOption>& options);

// A list of masters for each kind (dark, flat, dark flat, bias) and the entry chosen in each, kept inside its list.
class MasterKindLists {
public:
    const std::vector<MasterOption>& Options(MasterKind kind) const { return m_options[Idx(kind)]; }
    int Index(MasterKind kind) const { return m_selected[Idx(kind)]; }
    // The chosen entry; none while the kind's list is empty.
    const MasterOption* Chosen(MasterKind kind) const;
    QVariantList List(MasterKind kind) const { return MasterOptionList(Options(kind)); }

    // Replaces a kind's list and its choice, clamped into the list.
    void Set(MasterKind kind, std::vector<MasterOption> options, int selected);
    // Chooses an entry; false, changing nothing, for an index outside the list.
    bool Choose(MasterKind kind, int index);
    // The first entry that is not automatic with this path ("None" for no path); none without one.
    std::optional<int> IndexOfPath(MasterKind kind, const std::optional<std::string>& path) const;

private:
    static constexpr std::size_t Idx(MasterKind kind) { return static_cast<std::size_t>(kind); }

    std::array<std::vector<MasterOption>, 4> m_options;
    std::array<int, 4> m_selected{0, 0, 0, 0};
};

} // namespace halvorn::app
