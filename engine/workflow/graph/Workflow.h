#pragma once

#include "workflow/graph/NodeEvent.h"
#include "workflow/graph/WorkNode.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn {

class StepTools;

// A graph of steps taking one target from its stacks to a finished picture. Steps come in an order where every
// step follows the steps it takes input from. The runner runs what a target step needs, skips steps whose stored
// freshness stamp still matches, passes switched-off or impossible steps through, pauses before and after flagged
// steps, and keeps every output picture in a cache file in Folder. Freshness is a pure function of the steps'
// fields. No lock: one run at a time, and Clear and UpdateOutputInPlace are not called during a run.
class Workflow {
public:
    // Where a run pauses at a step.
    enum class PausePoint { Before, After };
    // Answers true to go on, false to stop; called on the runner's thread and may block (the window answers it).
    using PauseCallback = std::function<bool(const WorkNode& node, PausePoint point)>;
    // Receives the message of an error that is none of the failures a process or tool reports (a fault of the
    // program, not of the input); may be empty.
    using InternalErrorLog = std::function<void(std::string_view message)>;

    explicit Workflow(const StepTools& tools, InternalErrorLog internalErrors = {});

    std::string Id;
    std::string Title;
    std::string Summary;
    std::string Needs;
    std::vector<WorkNode> Nodes;
    std::string ResultId;
    std::filesystem::path Folder;
    bool Recommended = false;

    // The first step with that id; std::invalid_argument when there is none.
    WorkNode& Node(std::string_view id);
    const WorkNode& Node(std::string_view id) const;
    // The steps needed to run a step, itself included, in the order of Nodes.
    std::vector<const WorkNode*> Upstream(std::string_view id) const;
    // The node's available input pictures. InvalidOperation "'<title>' has not run." when an upstream step has no
    // outputs, "'<title>' gave no picture." when a needed "main" picture is missing.
    PictureMap InputsOf(const WorkNode& node) const;
    std::string StampOf(const WorkNode& node) const;
    bool IsFresh(const WorkNode& node) const;
    // An optional outside-tool step whose program cannot run here and which has no built-in way either.
    bool CannotRun(const WorkNode& node) const;
    // An outside-tool step whose program cannot run here, done by its built-in way instead.
    bool RunsBuiltIn(const WorkNode& node) const;
    // Why such a step's program cannot run ("Sharpening needs RC-Astro's BlurXTerminator."); empty for a step
    // without an outside tool.
    std::string MissingTool(const WorkNode& node) const;
    // The curve the node's output thumbnails are drawn with: that of its "in", "rgb" or "sky" input; none for a
    // crop.
    std::optional<Stretch::Curve> ReferenceCurve(const WorkNode& node, const PictureMap& inputs) const;

    // Runs what the target needs (see the .cpp for the rules). A failed step ends the run with a
    // WorkflowException; a stop (the token, or the pause callback's false) with Cancelled.
    void RunAsync(std::string_view targetId, const NodeEventReceiver& progress, std::stop_token token,
                  const PauseCallback& pause, bool review);

    // Replaces the "main" output of a step with new planes, bumping its revision, so that it stays fresh while the
    // steps after it become stale. Options and note replace the step's when given.
    void UpdateOutputInPlace(std::string_view id, WorkPicture::PlaneList planes,
                             const std::optional<StepOptions>& options, const std::optional<std::string>& note);

    // Forgets every step's results and deletes their cache files, each picture once.
    void Clear();

    // Removes the "*.part" files a run stopped by force may have left in a cache folder; the owner calls it when
    // it opens the folder. Errors of the file system are ignored.
    static void SweepFolder(const std::filesystem::path& folder);

private:
    void RunNode(WorkNode& node, const NodeEventReceiver& progress, std::stop_token token);
    bool MissesInput(const WorkNode& node, const PictureMap& inputs) const;
    PictureMap PassThrough(const WorkNode& node, const PictureMap& inputs) const;
    PictureMap RunBody(WorkNode& node, PictureMap inputs, const NodeEventReceiver& progress, std::stop_token token);
    void SpillNew(const PictureMap& outputs, const std::optional<Stretch::Curve>& curve, std::stop_token token);
    void FailNode(WorkNode& node, const std::string& message, const NodeEventReceiver& progress);

    const StepTools& m_tools;
    InternalErrorLog m_internalErrors;
};

} // namespace halvorn
