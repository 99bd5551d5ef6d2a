#pragma once

#include "workflow/graph/Workflow.h"

#include <memory>
#include <string>

namespace halvorn::app {

// One entry of the workflow list: a proposed workflow and the texts the list shows of it. Two entries are the
// same when they wrap the same workflow object, whatever its contents.
class WorkflowItem {
public:
    explicit WorkflowItem(std::shared_ptr<Workflow> workflow);

    Workflow& Flow() const { return *m_workflow; }
    const std::shared_ptr<Workflow>& Shared() const { return m_workflow; }
    const std::string& Title() const { return m_workflow->Title; }
    const std::string& Summary() const { return m_workflow->Summary; }
    // "Needs " and the workflow's own text.
    std::string Needs() const { return "Needs " + m_workflow->Needs; }
    bool Recommended() const { return m_workflow->Recommended; }

    bool operator==(const WorkflowItem& other) const { return m_workflow == other.m_workflow; }
    std::size_t Hash() const { return std::hash<const Workflow*>()(m_workflow.get()); }
    std::string ToString() const;

private:
    std::shared_ptr<Workflow> m_workflow;
};

} // namespace halvorn::app
