#pragma once

#include "workflow/graph/StepTools.h"
#include "workflow/graph/Workflow.h"

#include <map>
#include <string>
#include <vector>

namespace halvorn::testing {

// Outside tools by id: whether each can run, with the program names of the routing.
class FakeStepTools : public StepTools {
public:
    std::map<std::string, bool, std::less<>> Runnable;

    bool CanRun(std::string_view id) const override {
        const auto found = Runnable.find(id);
        return found != Runnable.end() && found->second;
    }
    std::string NameOf(std::string_view id) const override { return "Program-" + std::string(id); }
    std::string Missing(std::string_view id) const override { return std::string(id) + " is not installed"; }
};

// Small pictures and step bodies for graphs of a few steps; each body counts its runs in Runs.
struct GraphParts {
    std::map<std::string, int> Runs;

    static std::shared_ptr<WorkPicture> Picture(const std::string& label, float value, bool isStars = false,
                                                const WorkPicture::NumberMap& numbers = {});

    // An input step giving "main" (a picture of the value).
    WorkNode Source(const std::string& id, float value);
    // A process step multiplying its "in" picture by the factor, labelled "<label> · scaled".
    WorkNode Scale(const std::string& id, const std::string& from, float factor);
    // The step's events, in order.
    static std::vector<std::string> Texts(const std::vector<NodeEvent>& events);
};

} // namespace halvorn::testing
