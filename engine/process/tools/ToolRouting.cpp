#include "process/tools/ToolRouting.h"

#include "common/InvariantNumber.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/RcAstro.h"
#include "process/tools/StarNetAstro.h"

#include <algorithm>
#include <memory>

namespace halvorn::ToolRouting {

namespace {

constexpr double StrengthNotWritten = 0.9;

} // namespace

const StarNetAstro* StandIn(std::string_view id) {
    if (id == "sxt") {
        return &StarNetAstro::StarNet();
    }
    if (id == "nxt") {
        return &StarNetAstro::DeepSnr();
    }
    return nullptr;
}

bool RcHas(std::string_view id, const OutsideTools& tools) {
    if (!RcAstro::Find(tools)) {
        return false;
    }
    const std::shared_ptr<const std::vector<RcTool>> listed = tools.RcTools();
    // No list, or an empty one, says nothing about single tools, so a program that was found is
    // taken to have them all.
    if (!listed || listed->empty()) {
        return true;
    }
    return std::any_of(listed->begin(), listed->end(), [&](const RcTool& tool) { return tool.Key == id; });
}

const StarNetAstro* Route(std::string_view id, const OutsideTools& tools) {
    const StarNetAstro* standIn = StandIn(id);
    if (standIn == nullptr) {
        return nullptr;
    }
    // StandIn let only "sxt" and "nxt" through, so the second branch means "nxt".
    const ToolChoice choice = id == "sxt" ? tools.StarRemovalChoice() : tools.NoiseReductionChoice();
    switch (choice) {
    case ToolChoice::RcAstro:
        return nullptr;
    case ToolChoice::StarNetAstro:
        return standIn;
    case ToolChoice::Auto:
        break;
    }
    // With neither program found this gives null, so NameOf names the RC-Astro tool and CanRun
    // gives false.
    return !RcHas(id, tools) && standIn->Find(tools) ? standIn : nullptr;
}

bool CanRun(std::string_view id, const OutsideTools& tools) {
    if (const StarNetAstro* routed = Route(id, tools)) {
        // A fixed choice of the other program is routed without looking for it, so it must still
        // be found here.
        return routed->Find(tools).has_value();
    }
    return RcHas(id, tools);
}

std::string NameOf(std::string_view id, const OutsideTools& tools) {
    if (const StarNetAstro* routed = Route(id, tools)) {
        return routed->Name();
    }
    if (id == "bxt") {
        return "BlurXTerminator";
    }
    if (id == "nxt") {
        return "NoiseXTerminator";
    }
    if (id == "sxt") {
        return "StarXTerminator";
    }
    return std::string(id);
}

std::string Missing(std::string_view id) {
    if (id == "bxt") {
        return "Sharpening needs RC-Astro's BlurXTerminator.";
    }
    if (id == "nxt") {
        return "Noise reduction needs NoiseXTerminator (RC-Astro) or DeepSNR; choose it in Settings.";
    }
    if (id == "sxt") {
        return "Star removal needs StarXTerminator (RC-Astro) or StarNet2; choose it in Settings.";
    }
    return {};
}

double StrengthOf(const std::vector<std::string>& arguments) {
    // Stops one short of the end because an option needs a value after it. An unreadable value
    // does not end the search: "--dn", "x", "--di", "0.5" gives 0.5.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option != "--dn" && option != "--di" && option != "--dhf" && option != "--dihf") {
            continue;
        }
        if (const std::optional<double> value = ParseInvariantDouble(arguments[i + 1])) {
            return *value;
        }
    }
    return StrengthNotWritten;
}

void Refresh(OutsideTools& tools, std::stop_token stop) {
    std::vector<RcTool> listed;
    if (RcAstro::Find(tools)) {
        listed = RcAstro::Tools(tools, std::move(stop));
    }
    // The list is replaced even when the program is gone, so no stale tools remain.
    tools.SetRcTools(std::make_shared<const std::vector<RcTool>>(std::move(listed)));
}

} // namespace halvorn::ToolRouting
