#pragma once

#include <stdexcept>
#include <string>

namespace halvorn {

// A workflow step failed: the step's id, and the message "<step title>: <message of the cause>" the user reads.
class WorkflowException : public std::runtime_error {
public:
    WorkflowException(std::string nodeId, const std::string& message)
        : std::runtime_error(message), m_nodeId(std::move(nodeId)) {}

    const std::string& NodeId() const { return m_nodeId; }

private:
    std::string m_nodeId;
};

} // namespace halvorn
