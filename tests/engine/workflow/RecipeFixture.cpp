/*
 * Supplies what the recipe tests share: workflow inputs whose providers exist but throw, and a
 * text form of a workflow. A recipe can be built from these inputs without any picture data, and
 * the text lets two graphs be compared as strings.
 */
#include "RecipeFixture.h"

#include "common/OperationErrors.h"

namespace halvorn::testing {

WorkflowInputs RecipeFixture::AllInputs(int panelCount) {
    // Makes the exception and leaves throwing it to the provider. Each provider holds its own
    // copy, so it stays usable after AllInputs returns.
    const auto refuse = [](const char* what) { return InvalidOperation(std::string("no ") + what + " here"); };
    WorkflowInputs inputs;
    // The return types are spelled out because a body that only throws would be deduced as void
    // and not fit the provider's type.
    inputs.ColourPicture = [refuse](const ColourInputOptions&, const StatusReceiver&, std::stop_token)
        -> std::shared_ptr<WorkPicture> { throw refuse("colour picture"); };
    inputs.Stack = [refuse](char, const StatusReceiver&, std::stop_token) -> std::shared_ptr<WorkPicture> {
        throw refuse("stack");
    };
    inputs.CameraStack = [refuse](const StatusReceiver&, std::stop_token) -> std::shared_ptr<WorkPicture> {
        throw refuse("camera stack");
    };
    inputs.DualBand = [refuse](const StatusReceiver&, std::stop_token) -> WorkflowInputs::LinePair {
        throw refuse("dual-band stack");
    };
    inputs.DualBandSii = inputs.DualBand;
    inputs.MosaicFilter = [refuse](char, const MosaicOptions&, const ProgressReceiver&, const StatusReceiver&,
                                   std::stop_token) -> std::shared_ptr<WorkPicture> { throw refuse("mosaic"); };
    inputs.PanelCount = panelCount;
    return inputs;
}

// The golden dumps hold this text, so a change of wording, order or spacing here changes them too.
// The identity comes first, then a block for each step in graph order. Only the last part of the
// folder is written, which keeps the cache root out of the dump.
std::string DumpGraph(const Workflow& workflow) {
    std::string text = "Id: " + workflow.Id + "\nTitle: " + workflow.Title + "\nSummary: " + workflow.Summary +
                       "\nNeeds: " + workflow.Needs + "\nResultId: " + workflow.ResultId +
                       "\nFolder: " + workflow.Folder.filename().string() + "\n";
    for (const WorkNode& node : workflow.Nodes) {
        text += "\n[" + node.Id + "] " + ToString(node.Kind) + (node.Tool ? " tool=" + *node.Tool : "") + "\n";
        text += "  title: " + node.Title + "\n";
        text += "  description: " + node.Description + "\n";
        std::string inputs;
        for (const auto& [port, edge] : node.Inputs) {
            inputs += (inputs.empty() ? "" : ", ") + port + "=" + edge.From + ":" + edge.Port;
        }
        text += "  inputs: " + inputs + "\n";
        text += std::string("  flags:") + (node.Optional ? " optional" : "") + (node.Enabled ? " on" : " off") +
                (node.PauseBefore ? " pause-before" : "") + (node.CanPauseAfter ? " can-pause-after" : "") +
                (node.PauseAfter ? " pause-after" : "") + (node.Review ? " review=" + *node.Review : "") + "\n";
        text += "  options: " + node.Options.Text() + "\n";
    }
    return text;
}

} // namespace halvorn::testing
