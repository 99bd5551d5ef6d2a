#include "catalog/MosaicBaseName.h"

#include "catalog/BatchTargetGuess.h"
#include "catalog/TargetText.h"

#include <regex>

namespace halvorn {

namespace {

// A panel word with its number ("Panel 3", "pnl-2", "pane 1_2") or a bare row-column pair ("1-2") after a
// separator.
const std::regex& PanelSuffix() {
    static const std::regex pattern(R"(^(.+?)[\s_\-]+(?:pane?l?[\s_\-]*\d+(?:[\-_]\d+)?|\d+\-\d+)$)",
                                    std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

} // namespace

std::string BaseMosaicTargetName(std::string_view name) {
    const std::string trimmed(TargetText::Trim(name));
    const auto underscore = trimmed.rfind('_');
    if (underscore != std::string::npos && underscore > 0 && BatchTargetGuess::IsPanelFolder(trimmed)) {
        return std::string(TargetText::Trim(std::string_view(trimmed).substr(0, underscore)));
    }
    std::smatch match;
    if (std::regex_match(trimmed, match, PanelSuffix())) {
        return std::string(TargetText::Trim(match.str(1)));
    }
    return trimmed;
}

} // namespace halvorn
