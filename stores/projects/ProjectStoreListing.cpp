/*
 * Renders a listing and its refused folders as one-line text, the listing's built from its items'
 * own ToString.
 */
#include "stores/projects/ProjectStoreListing.h"

#include <fmt/format.h>

namespace halvorn::app {

std::string RefusedProject::ToString() const {
    return fmt::format("RefusedProject {{ Folder = {}, Reason = {} }}", Folder, Reason);
}

std::string ProjectStoreListing::ToString() const {
    std::string text = "ProjectStoreListing { Projects = [";
    for (const ProjectInfo& project : Projects) {
        // The first element is known by its address, so the separator goes before each later one
        // and an empty list gives "[]".
        text += (&project == Projects.data() ? "" : ", ") + project.ToString();
    }
    text += "], Refused = [";
    for (const RefusedProject& refused : Refused) {
        text += (&refused == Refused.data() ? "" : ", ") + refused.ToString();
    }
    return text + "] }";
}

} // namespace halvorn::app
