/*
 * Copies each node's run state into plain values in one pass over the workflow, so that a reader
 * of the views does not depend on the nodes after the call.
 */
#include "viewmodels/workflow/StepView.h"

namespace halvorn::app {

std::vector<StepView> StepView::AllOf(const Workflow& workflow) {
    std::vector<StepView> views;
    views.reserve(workflow.Nodes.size());
    for (const WorkNode& node : workflow.Nodes) {
        // Look and freshness are worked out with the workflow at hand, so both hold for the moment
        // of this copy.
        views.push_back(StepView{.Id = node.Id,
                                 .State = node.State,
                                 .Look = StepLook::Of(workflow, node),
                                 .Fresh = workflow.IsFresh(node),
                                 .Enabled = node.Enabled,
                                 .Seconds = node.Seconds,
                                 .Note = node.Note,
                                 .Error = node.Error,
                                 .Revision = node.Revision,
                                 .Outputs = node.Outputs});
    }
    return views;
}

} // namespace halvorn::app
