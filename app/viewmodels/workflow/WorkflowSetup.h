#pragma once

#include "workflow/graph/Workflow.h"
#include "workflow/reviews/ReviewSession.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn {
class OutsideTools;
struct NumberCulture;
}

namespace halvorn::app {

class NightVision;

// What the workflow window opens with: the target, the workflows proposed for it (the recommended one first, at
// least one), the scratch folder their cache files go to and the stack files they start from. The workflows' steps
// keep references to the services they were built with; Keep holds those alive as long as the workflows.
struct WorkflowSetup {
    std::string Target;
    std::vector<std::shared_ptr<Workflow>> Workflows;
    // The target's scratch folder; deleted when the window closes, but only when it lies inside TemporaryRoot.
    std::filesystem::path TemporaryDirectory;
    // The stack store's temporary folder.
    std::filesystem::path TemporaryRoot;
    // The stack files the workflows start from, as they are at the time of the call (stacks made on demand join
    // them); called on the UI thread. None: no stack files.
    std::function<std::vector<std::filesystem::path>()> StackFiles;
    // The outside tools, for the names of the programs a step runs; may be none.
    const OutsideTools* Tools = nullptr;
    // The user's number format: the settings records' text forms (and so their stamps) and the panel's value
    // texts; the invariant format when none.
    const NumberCulture* Culture = nullptr;
    // Opens the review of a step's kind of review and tool over its inputs (run on a worker; may throw the failures
    // a review reports); none when the window offers no reviews.
    using ReviewOpener = std::function<std::unique_ptr<ReviewSession>(
        const std::string& kind, const std::optional<std::string>& tool, const PictureMap& inputs, std::stop_token)>;
    ReviewOpener OpenReview;
    // Told of a failure of background work that no one waits for and that none of the expected kinds explains (the
    // program's crash reports note it and it runs on); none: such a failure only ends its work.
    std::function<void(const std::exception_ptr&)> ReportBackgroundError;
    // How the screen shows pictures; the plain colours when none.
    const NightVision* Night = nullptr;
    std::shared_ptr<const void> Keep;
};

} // namespace halvorn::app
