/*
 * Builds a workflow list entry around a shared workflow and writes it out as one line of text.
 */
#include "viewmodels/workflow/WorkflowItem.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

namespace halvorn::app {

WorkflowItem::WorkflowItem(std::shared_ptr<Workflow> workflow) : m_workflow(std::move(workflow)) {
    // Checks the member, as the parameter has been moved from; the accessors dereference it
    // without a check.
    if (!m_workflow) {
        throw std::invalid_argument("A workflow entry needs a workflow.");
    }
}

std::string WorkflowItem::ToString() const {
    return fmt::format("WorkflowItem {{ Workflow = {}, Title = {}, Summary = {}, Needs = {}, Recommended = {} }}",
                       m_workflow->Id, Title(), Summary(), Needs(), Recommended() ? "True" : "False");
}

} // namespace halvorn::app
