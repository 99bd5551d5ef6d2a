#pragma once

#include "stores/MasterInfo.h"

#include <QVariantMap>

#include <optional>
#include <string>

namespace halvorn::app {

// One entry of a stack card's list of masters of one kind: the master (none for the "None" entry), the text the
// list shows and whether the program recommends it.
struct MasterChoice {
    std::optional<MasterInfo> Master{};
    std::string Display{};
    bool Recommended = false;

    // The entry that stands first in every list: no master.
    static MasterChoice None();

    // The master's path; none for the "None" entry.
    std::optional<std::string> Path() const;
    // `Display`, `Path` (or null) and `Recommended`, as the window's lists take them.
    QVariantMap ToMap() const;

    bool operator==(const MasterChoice&) const = default;
    std::string ToString() const;
};

} // namespace halvorn::app
