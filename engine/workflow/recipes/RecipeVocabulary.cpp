/*
 * Holds the small translations the recipes use: a filter's role letter to its display name, edge
 * text to an Edge, and a single picture to the "main" port of an output map.
 */
#include "workflow/recipes/WorkflowRecipes.h"

namespace halvorn::WorkflowRecipes {

std::string RoleDisplayName(char role) {
    switch (role) {
    case 'H': return "Ha";
    case 'O': return "OIII";
    case 'S': return "SII";
    default: return std::string(1, role);
    }
}

// "crop:ha" gives step "crop" and port "ha"; plain "crop" gives port "main". Only the first colon
// splits, so any later one stays in the port.
Edge EdgeOf(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        return Edge{.From = std::string(text), .Port = "main"};
    }
    return Edge{.From = std::string(text.substr(0, colon)), .Port = std::string(text.substr(colon + 1))};
}

PictureMap One(std::shared_ptr<WorkPicture> picture) {
    return PictureMap{{"main", std::move(picture)}};
}

} // namespace halvorn::WorkflowRecipes
