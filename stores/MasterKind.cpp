/*
 * Turns a master's kind into its stored name or its reading words, and a stored name back into its
 * kind.
 */
#include "stores/MasterKind.h"

namespace halvorn::app {

std::string_view MasterKindName(MasterKind kind) {
    switch (kind) {
    case MasterKind::Dark:
        return "Dark";
    case MasterKind::Flat:
        return "Flat";
    case MasterKind::DarkFlat:
        return "DarkFlat";
    case MasterKind::Bias:
        return "Bias";
    }
    // Reached only by a value outside the four enumerators, such as a cast integer; it then counts
    // as a dark.
    return "Dark";
}

std::optional<MasterKind> MasterKindFromName(std::string_view name) {
    // Searching through MasterKindName keeps both directions in step.
    for (const auto kind : AllMasterKinds) {
        if (MasterKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

std::string_view MasterKindWords(MasterKind kind) {
    switch (kind) {
    case MasterKind::Dark:
        return "dark";
    case MasterKind::Flat:
        return "flat";
    case MasterKind::DarkFlat:
        return "dark flat";
    case MasterKind::Bias:
        return "bias";
    }
    return "dark";
}

} // namespace halvorn::app
