#pragma once

#include <string>
#include <string_view>

namespace halvorn {

class OutsideTools;

// What the workflow asks about the outside tools "bxt", "nxt" and "sxt": whether the program routed to an id can
// run here and its name. The program's answers come from the tool routing over the configured outside tools
// (RoutedStepTools); tests hand in their own.
class StepTools {
public:
    virtual ~StepTools() = default;
    virtual bool CanRun(std::string_view id) const = 0;
    virtual std::string NameOf(std::string_view id) const = 0;
    // Why the id cannot run, for the three ids; empty for any other.
    virtual std::string Missing(std::string_view id) const = 0;
};

// The tool routing's answers over the program's outside tools, looked up on every call.
class RoutedStepTools : public StepTools {
public:
    explicit RoutedStepTools(const OutsideTools& tools) : m_tools(tools) {}
    bool CanRun(std::string_view id) const override;
    std::string NameOf(std::string_view id) const override;
    std::string Missing(std::string_view id) const override;

private:
    const OutsideTools& m_tools;
};

} // namespace halvorn
