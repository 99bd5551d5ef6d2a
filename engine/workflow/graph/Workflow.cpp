/*
 * Answers what a run needs to know about the step graph: which steps a target depends on, which
 * pictures feed a step, and whether its stored result still holds. Steps refer to each other by
 * id, and Node resolves these by searching Nodes from the front. Freshness rests on StampOf, whose
 * text includes the stored stamps of the direct inputs, so a change travels down the graph as
 * steps are stamped again. UpdateOutputInPlace and Clear change stored results, and must keep
 * outputs, stamps and cache files in agreement.
 */
#include "workflow/graph/Workflow.h"

#include "common/OperationErrors.h"
#include "edit/CropOptions.h"
#include "mosaic/MosaicResult.h"
#include "workflow/graph/StepTools.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

namespace halvorn {
namespace {

bool IsOutsideTool(const std::optional<std::string>& tool) {
    return tool && (*tool == "bxt" || *tool == "nxt" || *tool == "sxt");
}

void Visit(const Workflow& workflow, const WorkNode& node, std::set<std::string, std::less<>>& visited) {
    // Marking the step before following its inputs means a step reached by two paths is walked
    // once, and a loop in the edges cannot recurse forever.
    if (!visited.insert(node.Id).second) {
        return;
    }
    for (const auto& [port, edge] : node.Inputs) {
        Visit(workflow, workflow.Node(edge.From), visited);
    }
}

} // namespace

Workflow::Workflow(const StepTools& tools, InternalErrorLog internalErrors)
    : m_tools(tools), m_internalErrors(std::move(internalErrors)) {}

const WorkNode& Workflow::Node(std::string_view id) const {
    for (const WorkNode& node : Nodes) {
        if (node.Id == id) {
            return node;
        }
    }
    throw std::invalid_argument("The workflow has no step '" + std::string(id) + "'.");
}

WorkNode& Workflow::Node(std::string_view id) {
    // as_const selects the const overload; without it this function would call itself endlessly.
    // Casting const away is valid because this object is not const here.
    return const_cast<WorkNode&>(std::as_const(*this).Node(id));
}

std::vector<const WorkNode*> Workflow::Upstream(std::string_view id) const {
    std::set<std::string, std::less<>> visited;
    Visit(*this, Node(id), visited);
    std::vector<const WorkNode*> steps;
    // The set is sorted by id, so Nodes is walked again to restore running order. The returned
    // pointers refer into Nodes and become invalid if that vector reallocates.
    for (const WorkNode& node : Nodes) {
        if (visited.contains(node.Id)) {
            steps.push_back(&node);
        }
    }
    return steps;
}

PictureMap Workflow::InputsOf(const WorkNode& node) const {
    PictureMap inputs;
    for (const auto& [port, edge] : node.Inputs) {
        const WorkNode& upstream = Node(edge.From);
        if (!upstream.Outputs) {
            throw InvalidOperation("'" + upstream.Title + "' has not run.");
        }
        if (const auto found = upstream.Outputs->find(edge.Port); found != upstream.Outputs->end()) {
            inputs[port] = found->second;
        } else if (edge.Port == "main" && !node.Optional && node.Kind != NodeKind::Result) {
            throw InvalidOperation("'" + upstream.Title + "' gave no picture.");
        }
    }
    return inputs;
}

// An enabled step "b" at revision 2, fed on port "in" by the main output of "a", gives
// "b|on|<options>|rev=2|in=<stamp of a>:main". An input without a stamp contributes empty text.
std::string Workflow::StampOf(const WorkNode& node) const {
    std::string stamp = node.Id;
    stamp += node.Enabled ? "|on" : "|off";
    stamp += "|" + node.Options.Text();
    stamp += "|rev=" + std::to_string(node.Revision);
    // The tool's state is part of the stamp, so a program that becomes available or unavailable
    // makes the step stale.
    if (IsOutsideTool(node.Tool)) {
        stamp += "|" + (m_tools.CanRun(*node.Tool) ? m_tools.NameOf(*node.Tool) : std::string("none"));
    }
    WorkNode::PortEdges edges = node.Inputs;
    // Sorted by port so that the order in which the inputs were listed does not affect the stamp.
    std::sort(edges.begin(), edges.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [port, edge] : edges) {
        const WorkNode& upstream = Node(edge.From);
        stamp += "|" + port + "=" + upstream.Stamp.value_or("") + ":" + edge.Port;
    }
    return stamp;
}

bool Workflow::IsFresh(const WorkNode& node) const {
    if ((node.State != NodeState::Done && node.State != NodeState::Skipped) || !node.Stamp || !node.Outputs) {
        return false;
    }
    // The inputs need their own check: after an option changes upstream, that step still holds its
    // old stored stamp, and comparing this step's stamp alone would still match.
    for (const auto& [port, edge] : node.Inputs) {
        if (!IsFresh(Node(edge.From))) {
            return false;
        }
    }
    return *node.Stamp == StampOf(node);
}

bool Workflow::CannotRun(const WorkNode& node) const {
    return node.Optional && IsOutsideTool(node.Tool) && !m_tools.CanRun(*node.Tool) && !node.BuiltIn;
}

bool Workflow::RunsBuiltIn(const WorkNode& node) const {
    return IsOutsideTool(node.Tool) && !m_tools.CanRun(*node.Tool) && node.BuiltIn;
}

std::string Workflow::MissingTool(const WorkNode& node) const {
    return IsOutsideTool(node.Tool) ? m_tools.Missing(*node.Tool) : std::string();
}

std::optional<Stretch::Curve> Workflow::ReferenceCurve(const WorkNode& node, const PictureMap& inputs) const {
    // A crop gets no borrowed curve, so its thumbnail is stretched by a curve fitted to the
    // cropped picture.
    if (node.Options.As<CropOptions>() != nullptr) {
        return std::nullopt;
    }
    // The first port in this order with a curve wins; stars layers and pictures without a curve
    // are passed over.
    for (const char* port : {"in", "rgb", "sky"}) {
        const auto found = inputs.find(port);
        if (found != inputs.end() && found->second && !found->second->IsStars() &&
            found->second->ThumbnailCurve()) {
            return found->second->ThumbnailCurve();
        }
    }
    return std::nullopt;
}

void Workflow::UpdateOutputInPlace(std::string_view id, WorkPicture::PlaneList planes,
                                   const std::optional<StepOptions>& options, const std::optional<std::string>& note) {
    WorkNode& node = Node(id);
    if (options) {
        node.Options = *options;
    }
    if (note) {
        node.Note = *note;
    }
    // Raised even when there is no output to replace, so a stamp stored earlier no longer matches.
    ++node.Revision;
    if (!node.Outputs) {
        return;
    }
    const auto main = node.Outputs->find("main");
    if (main == node.Outputs->end() || !main->second) {
        return;
    }
    WorkPicture& picture = *main->second;
    // The kept mosaic is what later trims start from: it must show the picture as it now is, once the new planes
    // have been taken.
    std::shared_ptr<MosaicResult> mosaic;
    if (picture.Mosaic()) {
        // The kept result is shared as const, so a copy is changed. It takes its planes before
        // they are moved into the picture below.
        mosaic = std::make_shared<MosaicResult>(*picture.Mosaic());
        mosaic->Planes = planes;
    }
    picture.ReplacePlanesAndSpill(std::move(planes), Folder, std::nullopt);
    if (mosaic) {
        picture.KeepMosaic(std::move(mosaic));
    }
    // Must follow the revision change, so the step matches its own new stamp while its followers'
    // stored stamps still contain the old one. If replacing the planes throws, the old stamp
    // remains and the step counts as stale.
    node.Stamp = StampOf(node);
}

void Workflow::Clear() {
    // Several steps may hold the same picture object, so pictures are tracked by address. Outputs
    // are released only in the second loop, which keeps those addresses unique meanwhile.
    std::set<const WorkPicture*> deleted;
    for (WorkNode& node : Nodes) {
        if (node.Outputs) {
            for (const auto& [port, picture] : *node.Outputs) {
                if (picture && deleted.insert(picture.get()).second) {
                    picture->DeleteCache();
                }
            }
        }
    }
    for (WorkNode& node : Nodes) {
        node.Outputs.reset();
        node.Stamp.reset();
        node.State = NodeState::NotRun;
    }
}

void Workflow::SweepFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return;
    }
    // Paths are gathered first because removing files during a directory iteration leaves it
    // unspecified whether the iterator notices the change.
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : entries) {
        if (entry.path().extension() == ".part" && entry.is_regular_file(error)) {
            parts.push_back(entry.path());
        }
    }
    for (const auto& part : parts) {
        std::filesystem::remove(part, error);
    }
}

} // namespace halvorn
