/*
 * Builds the pictures, steps and event texts from which the workflow tests make their graphs. A
 * source step gives a picture on "main"; a scaling step reads "in" and gives a multiplied picture
 * on "main", so steps chain through these two port names. Both bodies hold a pointer to the
 * GraphParts that made them and count into its Runs, so that object must outlive the nodes, and
 * copies of a node count into the same map.
 */
#include "WorkflowGraph.h"

namespace halvorn::testing {

namespace {
constexpr int Side = 32;
}

std::shared_ptr<WorkPicture> GraphParts::Picture(const std::string& label, float value, bool isStars,
                                                 const WorkPicture::NumberMap& numbers) {
    std::vector<float> plane(Side * Side, value);
    // A few brighter pixels give the thumbnail's fit a range.
    for (int i = 0; i < Side * Side; i += 7) {
        // With value 100, pixel 7 becomes 100 * (1 + 7/13), about 153.8, while pixel 1 stays at
        // exactly 100, which tests can compare against.
        plane[i] = value * (1.0f + static_cast<float>(i % 13) / 13.0f);
    }
    return WorkPicture::Of(label, {plane}, Side, Side, isStars, numbers);
}

WorkNode GraphParts::Source(const std::string& id, float value) {
    WorkNode node;
    node.Id = id;
    node.Title = "Load " + id;
    node.Kind = NodeKind::Input;
    node.Run = [this, id, value](NodeRun&, const StepOptions&) {
        ++Runs[id];
        return PictureMap{{"main", Picture(id, value)}};
    };
    return node;
}

WorkNode GraphParts::Scale(const std::string& id, const std::string& from, float factor) {
    WorkNode node;
    node.Id = id;
    node.Title = "Scale " + id;
    node.Kind = NodeKind::Process;
    node.SetInput("in", Edge{.From = from, .Port = "main"});
    node.Run = [this, id, factor](NodeRun& run, const StepOptions&) {
        ++Runs[id];
        const auto& in = run.Inputs.at("in");
        // This is a copy of the planes, so scaling leaves the input picture alone, which other
        // steps may share.
        auto planes = in->GetPlanes();
        for (auto& plane : planes) {
            for (float& value : plane) {
                value *= factor;
            }
        }
        run.Progress(0.5);
        run.Status("scaling");
        run.Note = "scaled";
        return PictureMap{{"main", WorkPicture::Of(in->Label() + " · scaled", planes, in->Width(), in->Height(),
                                                   in->IsStars(), in->Numbers())}};
    };
    return node;
}

std::vector<std::string> GraphParts::Texts(const std::vector<NodeEvent>& events) {
    std::vector<std::string> texts;
    for (const NodeEvent& event : events) {
        // std::to_string writes six decimals, so 0.5 reads "0.500000", and an empty text leaves a
        // blank at the end.
        texts.push_back(event.NodeId + " " + ToString(event.State) + " " + std::to_string(event.Fraction) + " " +
                        event.Text);
    }
    return texts;
}

} // namespace halvorn::testing
