#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

// How the target names that people and capture programs write are brought to catalogue names.
struct TargetName {
    // The name without its panel words: from the first whole word "panel", "pnl", "mosaic", "part", "v" with
    // digits or digits "x" digits (any case) to the end, then trimmed of spaces, "_" and "-" at both ends.
    static std::string WithoutPanelWords(std::string_view name);

    // The names to try, in order: the name itself; without panel words; that without a closing "nebula",
    // "galaxy" or "cluster"; that followed by " nebula". Empty variants are left out.
    static std::vector<std::string> Variants(std::string_view name);

    // A normalised name in the catalogue's own spelling: a leading "sharpless" becomes "sh2", "collinder" "cr",
    // "melotte" "mel", "trumpler" "tr", and a "b" directly before a digit "barnard". None when nothing changes.
    static std::optional<std::string> Respelled(std::string_view normalised);
};

} // namespace halvorn
