#pragma once

#include "Commands.h"

#include "workflow/graph/Workflow.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace halvorn {
struct ReviewServices;
}

namespace halvorn::hvtool {

// The commands of hvtool workflow over one workflow, one after another: `run`, `state`, `set`, `update`, `clear`
// and `review`, and whatever further commands the caller adds. Each answers with a JSON object.
class WorkflowSession {
public:
    // A step's options changed by the JSON text of `set ID Options=JSON`.
    using OptionsMerger = std::function<StepOptions(const WorkNode& node, const std::string& json)>;
    // A further command by name with its words; none when the name is not one of them.
    using FurtherCommand =
        std::function<std::optional<nlohmann::ordered_json>(const std::string& name, Arguments words)>;

    WorkflowSession(Workflow& workflow, const ReviewServices& services, std::stop_token stop, std::string usage,
                    OptionsMerger merger, FurtherCommand further = {});

    nlohmann::ordered_json Run(Arguments words);

    // Runs the commands, separated by ";" words, printing each answer on its own line.
    void RunAll(Arguments commands);

private:
    nlohmann::ordered_json RunTarget(Arguments words);
    nlohmann::ordered_json State() const;
    nlohmann::ordered_json Set(Arguments words);
    nlohmann::ordered_json Update(Arguments words);

    Workflow& m_workflow;
    const ReviewServices& m_services;
    std::stop_token m_stop;
    std::string m_usage;
    OptionsMerger m_merger;
    FurtherCommand m_further;
};

} // namespace halvorn::hvtool
