#pragma once

#include <string>

namespace halvorn {

// One tool of RC-Astro's listing.
struct RcTool {
    std::string Key;  // the tool id ("bxt", "nxt", "sxt"); empty when the listing gives null
    std::string Name; // the name to show: the listing's "displayName", else the key

    bool operator==(const RcTool&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
