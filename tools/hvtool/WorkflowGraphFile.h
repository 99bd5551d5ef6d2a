#pragma once

#include "workflow/graph/Workflow.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>

namespace halvorn {
class OutsideTools;
class StepTools;
} // namespace halvorn

namespace halvorn::hvtool {

// The options of a test graph's step: the body's name and its fields as JSON, with a record's text form.
struct TestBodyOptions {
    std::string Body;
    nlohmann::ordered_json Fields = nlohmann::ordered_json::object();

    std::string ToString() const;
};

// A workflow read from a test graph file ({Id, Title, ResultId, Nodes [...]}), with the test bodies "file",
// "scale", "fail", "wait", "tool" and "pass". Tool steps run the outside tools configured in `tools`. Fails with
// std::invalid_argument naming what is wrong in the file.
std::unique_ptr<Workflow> ReadTestGraph(const std::filesystem::path& path, const StepTools& stepTools,
                                        const OutsideTools& tools, double referencePeak);

} // namespace halvorn::hvtool
