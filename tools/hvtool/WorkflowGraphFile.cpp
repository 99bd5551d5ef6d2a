/*
 * Builds a workflow from a JSON graph whose steps run small test bodies. ReadTestGraph parses the
 * file and turns each entry of Nodes into a WorkNode, where the body's name picks a function and
 * the entry's Options become its TestBodyOptions. When a step runs, its body gets the options as
 * they are then, and returns a map of output pictures by port. Names of kinds and bodies are
 * checked while reading; tool names, option values and picture files only when the step runs.
 */
#include "WorkflowGraphFile.h"

#include "ToolOptionsJson.h"

#include "common/JsonFile.h"
#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "process/BlurOptions.h"
#include "process/DenoiseOptions.h"
#include "process/StarRemovalOptions.h"
#include "process/tools/RcAstroRun.h"
#include "workflow/graph/StepTools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;

constexpr auto WaitPoll = std::chrono::milliseconds(20);

NodeKind KindOf(const std::string& text) {
    if (text == "Input") return NodeKind::Input;
    if (text == "Tool") return NodeKind::Tool;
    if (text == "Process") return NodeKind::Process;
    if (text == "Result") return NodeKind::Result;
    throw std::invalid_argument("hvtool workflow: unknown step kind '" + text + "'.");
}

std::vector<float> ToPlane(const FloatBuffer& buffer) {
    return std::vector<float>(buffer.begin(), buffer.end());
}

const TestBodyOptions& OptionsOf(const StepOptions& options) {
    const TestBodyOptions* body = options.As<TestBodyOptions>();
    if (body == nullptr) {
        throw std::invalid_argument("The step has no test body options.");
    }
    return *body;
}

PictureMap FileBody(NodeRun&, const StepOptions& options) {
    const Json& fields = OptionsOf(options).Fields;
    const std::string path = fields.value("Path", std::string());
    FitsImage image = FitsReader::Read(path);
    WorkPicture::PlaneList planes;
    // Three planes are taken one by one; for other counts the picture comes from Data as a single
    // plane.
    if (image.Planes.size() == 3) {
        for (const FloatBuffer& plane : image.Planes) {
            planes.push_back(ToPlane(plane));
        }
    } else {
        planes.push_back(ToPlane(image.Data));
    }
    WorkPicture::NumberMap numbers;
    // A copy with a name, because items() only refers to its object and a temporary would be gone
    // before the loop runs.
    const Json numberFields = fields.value("Numbers", Json::object());
    for (const auto& [name, value] : numberFields.items()) {
        numbers[name] = value.get<double>();
    }
    // Without a Label the file name less its extension serves: `sky/m31.fits` gives `m31`.
    const std::string label = fields.value("Label", std::filesystem::path(path).stem().string());
    return {{"main", WorkPicture::Of(label, std::move(planes), image.Width, image.Height, fields.value("Stars", false),
                                     numbers)}};
}

const std::shared_ptr<WorkPicture>& InOf(const NodeRun& run) {
    const auto found = run.Inputs.find("in");
    if (found == run.Inputs.end()) {
        throw InvalidOperation("The step has no input picture.");
    }
    return found->second;
}

// Multiplies a copy of the planes, so the input picture, which is held by a shared pointer, stays
// as it is. Nothing is clamped here: 0.7 with Factor 2 becomes 1.4. Star flag and numbers carry
// over.
PictureMap ScaleBody(NodeRun& run, const StepOptions& options) {
    const float factor = OptionsOf(options).Fields.value("Factor", 1.0f);
    const auto& in = InOf(run);
    WorkPicture::PlaneList planes = in->GetPlanes();
    for (auto& plane : planes) {
        for (float& value : plane) {
            value *= factor;
        }
    }
    run.Progress(0.5);
    return {{"main", WorkPicture::Of(in->Label() + " · scaled", std::move(planes), in->Width(), in->Height(),
                                     in->IsStars(), in->Numbers())}};
}

// Kind picks the exception type: InvalidOperation when it is missing or says so,
// std::runtime_error for another text, so both ways of failing can be tried.
PictureMap FailBody(NodeRun&, const StepOptions& options) {
    const Json& fields = OptionsOf(options).Fields;
    const std::string message = fields.value("Message", std::string("The step failed."));
    if (fields.value("Kind", std::string("InvalidOperation")) == "InvalidOperation") {
        throw InvalidOperation(message);
    }
    throw std::runtime_error(message);
}

// Has no other end than the stop request: it never returns a picture and leaves by Cancelled.
PictureMap WaitBody(NodeRun& run, const StepOptions&) {
    run.Status("waiting");
    while (!run.Token.stop_requested()) {
        std::this_thread::sleep_for(WaitPoll);
    }
    throw Cancelled();
}

// The outputs keep the input port names: a picture that came in on "in" goes out on "in", and a
// later step must name it `ID:in`, as a plain ID means "main".
PictureMap PassBody(NodeRun& run, const StepOptions&) {
    return run.Inputs;
}

// Called while the step runs, so a wrong or missing tool name shows up then and not when the graph
// is read.
std::vector<std::string> ToolArguments(const std::string& tool) {
    if (tool == "bxt") return BlurOptions{}.Arguments();
    if (tool == "nxt") return DenoiseStepDefaults().Arguments();
    if (tool == "sxt") return StarRemovalOptions{.KeepStars = true, .Unscreen = false}.Arguments();
    throw std::invalid_argument("hvtool workflow: the tool body runs \"bxt\", \"nxt\" or \"sxt\", not '" + tool + "'.");
}

// Size and, for a picture that is not stars, the numbers come from `like`; a star picture starts
// with no numbers.
std::shared_ptr<WorkPicture> PictureOfPlanes(const std::string& label, const std::vector<SharedPlane>& shared,
                                             const WorkPicture& like, bool isStars) {
    WorkPicture::PlaneList planes;
    for (const SharedPlane& plane : shared) {
        planes.push_back(*plane);
    }
    return WorkPicture::Of(label, std::move(planes), like.Width(), like.Height(), isStars,
                           isStars ? WorkPicture::NumberMap{} : like.Numbers());
}

// The body keeps a reference to `tools`, which must therefore outlive the workflow's runs; the
// tool's name is copied, since the string passed in may be a temporary.
WorkNode::Body ToolBody(const std::string& tool, const OutsideTools& tools, double referencePeak) {
    return [tool, &tools, referencePeak](NodeRun& run, const StepOptions&) {
        const auto& in = InOf(run);
        const WorkPicture::PlaneList planes = in->GetPlanes();
        // The spans look into `planes`, which has to stay alive and unchanged until the tool is
        // done.
        const std::vector<std::span<const float>> spans(planes.begin(), planes.end());
        const RcResult result =
            RcAstro::Run(tool, spans, in->Width(), in->Height(), ToolArguments(tool), tool == "sxt", run.Progress,
                         run.Status, tools, run.Token, referencePeak);
        std::string device = result.Device;
        // Goes through unsigned char because std::toupper is undefined for most negative values; a
        // device `gpu` gives the note "on the GPU".
        std::transform(device.begin(), device.end(), device.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        run.Note = device.empty() ? std::string() : "on the " + device;
        PictureMap outputs{{"main", PictureOfPlanes(in->Label() + " · " + tool, result.Planes, *in, in->IsStars())}};
        if (result.Stars) {
            outputs["stars"] = PictureOfPlanes(in->Label() + " · stars", *result.Stars, *in, true);
        }
        return outputs;
    };
}

WorkNode::Body BodyOf(const std::string& name, const WorkNode& node, const OutsideTools& tools, double referencePeak) {
    if (name == "file") return FileBody;
    if (name == "scale") return ScaleBody;
    if (name == "fail") return FailBody;
    if (name == "wait") return WaitBody;
    if (name == "pass") return PassBody;
    if (name == "tool") return ToolBody(node.Tool.value_or(""), tools, referencePeak);
    throw std::invalid_argument("hvtool workflow: unknown test body '" + name + "'.");
}

// Splits at the first colon: `split:stars` is port "stars" of step `split`, and `load` alone is
// its port "main".
Edge EdgeOf(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return Edge{.From = text, .Port = "main"};
    }
    return Edge{.From = text.substr(0, colon), .Port = text.substr(colon + 1)};
}

WorkNode NodeOf(const Json& entry, const OutsideTools& tools, double referencePeak) {
    WorkNode node;
    node.Id = entry.at("Id").get<std::string>();
    node.Title = entry.value("Title", node.Id);
    if (entry.contains("Tool") && !entry["Tool"].is_null()) {
        node.Tool = entry["Tool"].get<std::string>();
    }
    node.Kind = KindOf(entry.value("Kind", std::string("Process")));
    // Named for the same reason as the numbers in FileBody: the loop needs an object that outlives
    // items().
    const Json inputs = entry.value("Inputs", Json::object());
    for (const auto& [port, from] : inputs.items()) {
        node.SetInput(port, EdgeOf(from.get<std::string>()));
    }
    const std::string body = entry.value("Body", std::string("pass"));
    node.Options = StepOptions::Of(TestBodyOptions{.Body = body, .Fields = entry.value("Options", Json::object())});
    // BodyOf reads node.Tool, so the tool's name has to be set before this.
    node.Run = BodyOf(body, node, tools, referencePeak);
    node.Optional = entry.value("Optional", false);
    node.Enabled = entry.value("Enabled", true);
    node.PauseBefore = entry.value("PauseBefore", false);
    node.CanPauseAfter = entry.value("CanPauseAfter", false);
    node.PauseAfter = entry.value("PauseAfter", false);
    if (entry.contains("Review") && !entry["Review"].is_null()) {
        node.Review = entry["Review"].get<std::string>();
    }
    return node;
}

} // namespace

// Strings stand without quotes and fields in their order in the JSON: Factor 2 in body scale reads
// `scale { Factor = 2 }`, further fields follow after a comma, and no fields give `scale { }`.
std::string TestBodyOptions::ToString() const {
    std::string text = Body + " {";
    bool first = true;
    for (const auto& [name, value] : Fields.items()) {
        text += fmt::format("{} {} = {}", first ? "" : ",", name, value.is_string() ? value.get<std::string>()
                                                                                   : value.dump());
        first = false;
    }
    return text + " }";
}

std::unique_ptr<Workflow> ReadTestGraph(const std::filesystem::path& path, const StepTools& stepTools,
                                        const OutsideTools& tools, double referencePeak) {
    const Json graph = ReadJsonFile(path, "workflow graph", MostJsonListBytes);
    // A missing Nodes or Id and a field of the wrong type arrive as JSON exceptions and become one
    // message with the file's path; wrong kinds or bodies already throw std::invalid_argument and
    // pass through.
    try {
        auto workflow = std::make_unique<Workflow>(
            stepTools, [](std::string_view message) { fmt::print(stderr, "internal error: {}\n", message); });
        workflow->Id = graph.value("Id", std::string());
        workflow->Title = graph.value("Title", std::string());
        workflow->ResultId = graph.value("ResultId", std::string());
        for (const Json& entry : graph.at("Nodes")) {
            workflow->Nodes.push_back(NodeOf(entry, tools, referencePeak));
        }
        return workflow;
    } catch (const Json::exception& error) {
        throw std::invalid_argument(fmt::format("hvtool workflow: the graph {} is not valid: {}", path.string(),
                                                error.what()));
    }
}

} // namespace halvorn::hvtool
