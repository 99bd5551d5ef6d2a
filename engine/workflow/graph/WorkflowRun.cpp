#include "workflow/graph/Workflow.h"

#include "common/OperationErrors.h"
#include "common/ReaderErrors.h"
#include "edit/EditPipeline.h"
#include "workflow/graph/StepTools.h"
#include "workflow/graph/WorkflowException.h"

#include <tbb/task_group.h>

#include <chrono>
#include <filesystem>
#include <ios>
#include <new>
#include <stdexcept>

namespace halvorn {
namespace {

// The failures a process, an outside tool or the file system report about the input or the machine. Anything
// else is a fault of the program: it still fails the step, and is logged as well.
bool IsReportedFailure(const std::exception& error) {
    return dynamic_cast<const InvalidOperation*>(&error) != nullptr ||
           dynamic_cast<const InvalidData*>(&error) != nullptr || dynamic_cast<const ToolError*>(&error) != nullptr ||
           dynamic_cast<const NotSupportedException*>(&error) != nullptr ||
           dynamic_cast<const std::invalid_argument*>(&error) != nullptr ||
           dynamic_cast<const std::out_of_range*>(&error) != nullptr ||
           dynamic_cast<const std::filesystem::filesystem_error*>(&error) != nullptr ||
           dynamic_cast<const std::ios_base::failure*>(&error) != nullptr ||
           dynamic_cast<const PictureGoneError*>(&error) != nullptr ||
           dynamic_cast<const std::bad_alloc*>(&error) != nullptr;
}

bool IsCancellation(const std::exception& error, const std::stop_token& token) {
    // A body cut short by a stop may end with whatever error its interrupted work raised; the user asked to stop,
    // so it is a stop, not a failure of the step.
    return dynamic_cast<const Cancelled*>(&error) != nullptr || dynamic_cast<const RenderCancelled*>(&error) != nullptr ||
           token.stop_requested();
}

// Runs work on a oneTBB worker and waits for it; its exception reaches the caller.
template <typename Work>
void OnWorker(Work&& work) {
    tbb::task_group group;
    group.run(std::forward<Work>(work));
    group.wait();
}

void ThrowIfStopped(const std::stop_token& token) {
    if (token.stop_requested()) {
        throw Cancelled();
    }
}

} // namespace

// For each step the target needs, in order: skip it when fresh (unless the target is forced to run again for its
// review), pause before it when asked, run it, store its new stamp, pause after it when asked. A stamp is stored
// only after the step ran, so options changed while paused are part of it.
void Workflow::RunAsync(std::string_view targetId, const NodeEventReceiver& progress, std::stop_token token,
                        const PauseCallback& pause, bool review) {
    const std::vector<const WorkNode*> steps = Upstream(targetId);
    for (const WorkNode* step : steps) {
        WorkNode& node = Node(step->Id);
        ThrowIfStopped(token);
        const bool isTarget = node.Id == targetId;
        const std::string stamp = StampOf(node);
        const bool forced = review && isTarget && node.Review.has_value();
        if ((node.State == NodeState::Done || node.State == NodeState::Skipped) && node.Stamp == stamp &&
            node.Outputs && !forced) {
            continue;
        }
        const PictureMap inputs = InputsOf(node);
        const bool missing = MissesInput(node, inputs);
        if (pause && ((node.PauseBefore && !isTarget) || forced) && !node.IsSwitchedOff() && !CannotRun(node) &&
            !missing) {
            if (!pause(node, PausePoint::Before)) {
                throw Cancelled("Stopped before " + node.Title + ".");
            }
        }
        node.Stamp.reset();
        RunNode(node, progress, token);
        node.Stamp = StampOf(node);
        if (pause && node.PauseAfter && !isTarget && node.State == NodeState::Done) {
            if (!pause(node, PausePoint::After)) {
                throw Cancelled("Stopped after " + node.Title + ".");
            }
        }
    }
}

bool Workflow::MissesInput(const WorkNode& node, const PictureMap& inputs) const {
    if (!node.Optional) {
        return false;
    }
    return (node.HasInput("in") && !inputs.contains("in")) || (node.HasInput("stars") && !inputs.contains("stars"));
}

void Workflow::RunNode(WorkNode& node, const NodeEventReceiver& progress, std::stop_token token) {
    const auto report = [&](double fraction, const std::string& text) {
        if (progress) {
            progress(NodeEvent{.NodeId = node.Id, .State = node.State, .Fraction = fraction, .Text = text});
        }
    };
    node.State = NodeState::Running;
    node.Error.reset();
    report(0, "");
    const auto started = std::chrono::steady_clock::now();
    try {
        PictureMap inputs = InputsOf(node);
        const bool cannotRun = CannotRun(node);
        PictureMap outputs;
        if (node.IsSwitchedOff() || cannotRun || MissesInput(node, inputs)) {
            outputs = PassThrough(node, inputs);
            // A pass-through that marks its picture makes a new one, which leaves memory like any other output.
            SpillNew(outputs, ReferenceCurve(node, inputs), token);
            node.State = NodeState::Skipped;
            node.Note = cannotRun && node.Enabled ? "skipped: " + MissingTool(node) : std::string();
        } else {
            outputs = RunBody(node, std::move(inputs), progress, token);
            node.State = NodeState::Done;
        }
        node.Outputs = std::move(outputs);
        node.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        report(1, "");
    } catch (const std::exception& error) {
        if (IsCancellation(error, token)) {
            node.State = NodeState::NotRun;
            report(0, "Cancelled");
            throw;
        }
        if (!IsReportedFailure(error) && m_internalErrors) {
            m_internalErrors("Internal error in the step '" + node.Title + "': " + error.what());
        }
        FailNode(node, error.what(), progress);
    } catch (...) {
        // Nothing a step may throw, but a step must not stay running whatever its body does.
        if (m_internalErrors) {
            m_internalErrors("Internal error in the step '" + node.Title + "': an unknown error.");
        }
        FailNode(node, "The step failed with an unknown error.", progress);
    }
}

PictureMap Workflow::PassThrough(const WorkNode& node, const PictureMap& inputs) const {
    std::string mainPort;
    if (inputs.contains("in")) {
        mainPort = "in";
    } else if (node.HasInput("in")) {
        return {};
    } else {
        for (const auto& [port, edge] : node.Inputs) {
            if (inputs.contains(port)) {
                mainPort = port;
                break;
            }
        }
        if (mainPort.empty()) {
            throw InvalidOperation("'" + node.Title + "' has no picture to pass on.");
        }
    }
    std::shared_ptr<WorkPicture> main = inputs.at(mainPort);
    WorkPicture::NumberMap numbers = main->Numbers();
    if (node.Tool == "sxt" && numbers.emplace("withStars", 1.0).second) {
        main = WorkPicture::Of(main->Label(), main->GetPlanes(), main->Width(), main->Height(), main->IsStars(),
                               numbers);
    }
    PictureMap outputs{{"main", main}};
    for (const auto& [port, picture] : inputs) {
        if (port != mainPort) {
            outputs[port] = picture;
        }
    }
    return outputs;
}

PictureMap Workflow::RunBody(WorkNode& node, PictureMap inputs, const NodeEventReceiver& progress,
                             std::stop_token token) {
    const std::optional<Stretch::Curve> curve =
        node.Kind == NodeKind::Input ? std::nullopt : ReferenceCurve(node, inputs);
    const std::string id = node.Id;
    NodeRun run{.Inputs = std::move(inputs),
                .Progress =
                    [&progress, id](double fraction) {
                        if (progress) {
                            progress(NodeEvent{.NodeId = id, .State = NodeState::Running, .Fraction = fraction, .Text = {}});
                        }
                    },
                .Status =
                    [&progress, id](std::string_view text) {
                        if (progress) {
                            progress(NodeEvent{
                                .NodeId = id, .State = NodeState::Running, .Fraction = -1, .Text = std::string(text)});
                        }
                    },
                .Note = {},
                .Token = token};
    const WorkNode::Body& body = RunsBuiltIn(node) ? node.BuiltIn : node.Run;
    if (!body) {
        throw InvalidOperation("'" + node.Title + "' has nothing to run.");
    }
    PictureMap outputs;
    if (node.Kind == NodeKind::Input) {
        outputs = body(run, node.Options);
    } else {
        OnWorker([&] { outputs = body(run, node.Options); });
    }
    node.Note = run.Note;
    SpillNew(outputs, curve, token);
    return outputs;
}

void Workflow::SpillNew(const PictureMap& outputs, const std::optional<Stretch::Curve>& curve,
                        std::stop_token token) {
    OnWorker([&] {
        for (const auto& [port, picture] : outputs) {
            ThrowIfStopped(token);
            if (picture && !picture->CachePath()) {
                picture->Spill(Folder, curve);
            }
        }
    });
}

void Workflow::FailNode(WorkNode& node, const std::string& message, const NodeEventReceiver& progress) {
    node.State = NodeState::Failed;
    node.Error = message;
    node.Outputs.reset();
    if (progress) {
        progress(NodeEvent{.NodeId = node.Id, .State = node.State, .Fraction = 0, .Text = message});
    }
    throw WorkflowException(node.Id, node.Title + ": " + message);
}

} // namespace halvorn
