/*
 * Forwards each question about a tool id to ToolRouting; the tools are held by reference and must
 * outlive this object.
 */
#include "workflow/graph/StepTools.h"

#include "process/tools/ToolRouting.h"

namespace halvorn {

bool RoutedStepTools::CanRun(std::string_view id) const {
    return ToolRouting::CanRun(id, m_tools);
}

std::string RoutedStepTools::NameOf(std::string_view id) const {
    return ToolRouting::NameOf(id, m_tools);
}

std::string RoutedStepTools::Missing(std::string_view id) const {
    return ToolRouting::Missing(id);
}

} // namespace halvorn
