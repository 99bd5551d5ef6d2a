#include "ColourOptions.h"
#include "Commands.h"
#include "OutsideFlags.h"
#include "ProcessPicture.h"
#include "SolvingDatabase.h"
#include "UserMessage.h"
#include "WorkflowGraphFile.h"
#include "WorkflowReview.h"

#include "common/EchoedText.h"
#include "common/OperationErrors.h"
#include "common/ScopedTempDir.h"
#include "common/NumberCulture.h"
#include "pictures/FitsReader.h"
#include "process/GaiaConeQuery.h"
#include "process/tools/OutsideTools.h"
#include "process/tools/ToolRouting.h"
#include "workflow/graph/StepTools.h"
#include "workflow/PictureSolving.h"
#include "workflow/PlateSolving.h"
#include "workflow/graph/WorkflowException.h"
#include "workflow/reviews/ReviewFactory.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view Usage =
    "usage: hvtool workflow GRAPH.json [--cache DIR] [--rc-astro P] [--starnet P] [--deepsnr P] "
    "[--star-removal auto|rcastro|starnetastro] [--noise-reduction auto|rcastro|starnetastro] [--reference-peak V] "
    "[--db FILE | --folder DIR] [--gaia-hosts URL,...] [--attempt-seconds N] COMMAND [; COMMAND]...";

Json EventJson(const NodeEvent& event) {
    return Json{{"NodeId", event.NodeId},
                {"State", ToString(event.State)},
                {"Fraction", event.Fraction},
                {"Text", event.Text}};
}

bool Flag(const std::string& command, const std::string& value) {
    if (value == "true" || value == "True" || value == "1") return true;
    if (value == "false" || value == "False" || value == "0") return false;
    throw std::invalid_argument("hvtool workflow " + command + ": '" + EchoedText(value) + "' is not true or false.");
}

WorkPicture::PlaneList ReadPlanes(const std::string& path) {
    FitsImage image = FitsReader::Read(path);
    WorkPicture::PlaneList planes;
    if (image.Planes.size() == 3) {
        for (const FloatBuffer& plane : image.Planes) {
            planes.emplace_back(plane.begin(), plane.end());
        }
    } else {
        planes.emplace_back(image.Data.begin(), image.Data.end());
    }
    return planes;
}

// One session over a test graph: the commands of the command line, one after another.
class GraphSession {
public:
    GraphSession(Workflow& workflow, const ReviewServices& services, std::stop_token stop)
        : m_workflow(workflow), m_services(services), m_stop(std::move(stop)) {}

    Json Run(Arguments words) {
        if (words.empty()) {
            throw std::invalid_argument(std::string(Usage));
        }
        const std::string& name = words[0];
        const Arguments rest = words.subspan(1);
        if (name == "run") return RunTarget(rest);
        if (name == "state") return State();
        if (name == "set") return Set(rest);
        if (name == "update") return Update(rest);
        if (name == "review") return ReviewCommand(m_workflow, rest, m_services, m_stop);
        if (name == "clear") {
            m_workflow.Clear();
            return Json{{"Cleared", true}};
        }
        throw std::invalid_argument("hvtool workflow: unknown command '" + EchoedText(name) + "'.");
    }

private:
    Json RunTarget(Arguments words) {
        if (words.empty()) {
            throw std::invalid_argument("usage: run TARGET [--review] [--stop ID]...");
        }
        const std::string target = words[0];
        bool review = false;
        std::set<std::string> stopAt;
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "--review") {
                review = true;
            } else if (words[i] == "--stop" && i + 1 < words.size()) {
                stopAt.insert(words[++i]);
            } else {
                throw std::invalid_argument("usage: run TARGET [--review] [--stop ID]...");
            }
        }
        std::mutex lock;
        Json events = Json::array();
        Json ran = Json::array();
        Json paused = Json::array();
        const auto receive = [&](const NodeEvent& event) {
            const std::lock_guard guard(lock);
            fmt::print(stderr, "event {} {} {} {}\n", event.NodeId, ToString(event.State), event.Fraction,
                       EchoedText(event.Text));
            events.push_back(EventJson(event));
            if (event.Fraction == 1 && (event.State == NodeState::Done || event.State == NodeState::Skipped)) {
                ran.push_back(event.NodeId);
            }
        };
        const auto pause = [&](const WorkNode& node, Workflow::PausePoint point) {
            paused.push_back(
                Json{{"NodeId", node.Id}, {"When", point == Workflow::PausePoint::Before ? "before" : "after"}});
            return !stopAt.contains(node.Id);
        };
        Json error = nullptr;
        Json errorNode = nullptr;
        const Clock::time_point started = Clock::now();
        try {
            m_workflow.RunAsync(target, receive, m_stop, pause, review);
        } catch (const WorkflowException& failure) {
            error = UserMessage(failure);
            errorNode = failure.NodeId();
        } catch (const Cancelled& stopped) {
            if (m_stop.stop_requested()) {
                throw;
            }
            error = UserMessage(stopped);
        } catch (const std::exception& failure) {
            error = UserMessage(failure);
        }
        const std::chrono::duration<double> seconds = Clock::now() - started;
        return Json{{"Target", target}, {"Ran", ran},          {"Paused", paused},
                    {"Events", events}, {"Error", error},      {"ErrorNodeId", errorNode},
                    {"Seconds", seconds.count()}};
    }

    static Json OutputsJson(const std::optional<PictureMap>& outputs) {
        if (!outputs) {
            return nullptr;
        }
        Json json = Json::object();
        for (const auto& [port, picture] : *outputs) {
            Json numbers = Json::object();
            for (const auto& [name, value] : picture->Numbers()) {
                numbers[name] = value;
            }
            json[port] = Json{{"Label", picture->Label()},
                              {"Width", picture->Width()},
                              {"Height", picture->Height()},
                              {"PlaneCount", picture->PlaneCount()},
                              {"IsStars", picture->IsStars()},
                              {"CachePath", picture->CachePath() ? Json(picture->CachePath()->string()) : Json(nullptr)},
                              {"Numbers", numbers}};
        }
        return json;
    }

    Json State() const {
        Json nodes = Json::array();
        for (const WorkNode& node : m_workflow.Nodes) {
            nodes.push_back(Json{{"Id", node.Id},
                                 {"Title", node.Title},
                                 {"State", ToString(node.State)},
                                 {"Enabled", node.Enabled},
                                 {"PauseBefore", node.PauseBefore},
                                 {"PauseAfter", node.PauseAfter},
                                 {"Stamp", node.Stamp ? Json(*node.Stamp) : Json(nullptr)},
                                 {"Note", node.Note},
                                 {"Error", node.Error ? Json(*node.Error) : Json(nullptr)},
                                 {"Seconds", node.Seconds},
                                 {"Revision", node.Revision},
                                 {"Options", node.Options.Text()},
                                 {"Outputs", OutputsJson(node.Outputs)}});
        }
        return Json{{"Nodes", nodes}};
    }

    Json Set(Arguments words) {
        if (words.size() < 2) {
            throw std::invalid_argument("usage: set ID Enabled=…|PauseBefore=…|PauseAfter=…|Options=JSON");
        }
        WorkNode& node = m_workflow.Node(words[0]);
        for (const std::string& word : words.subspan(1)) {
            const std::size_t equals = word.find('=');
            const std::string field = word.substr(0, equals);
            const std::string value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
            if (field == "Enabled") {
                node.Enabled = Flag("set", value);
            } else if (field == "PauseBefore") {
                node.PauseBefore = Flag("set", value);
            } else if (field == "PauseAfter") {
                node.PauseAfter = Flag("set", value);
            } else if (field == "Options") {
                node.Options = MergedOptions(node, value);
            } else {
                throw std::invalid_argument("hvtool workflow set: unknown field '" + EchoedText(field) + "'.");
            }
        }
        return Json{{"Id", node.Id}, {"Stamp", m_workflow.StampOf(node)}};
    }

    static StepOptions MergedOptions(const WorkNode& node, const std::string& text) {
        TestBodyOptions options;
        if (const TestBodyOptions* current = node.Options.As<TestBodyOptions>()) {
            options = *current;
        }
        Json changes;
        try {
            changes = Json::parse(text);
        } catch (const Json::exception&) {
            throw std::invalid_argument("hvtool workflow set: the options are not JSON: " + EchoedText(text));
        }
        if (!changes.is_object()) {
            throw std::invalid_argument("hvtool workflow set: the options are not a JSON object.");
        }
        for (const auto& [name, value] : changes.items()) {
            options.Fields[name] = value;
        }
        return StepOptions::Of(options);
    }

    Json Update(Arguments words) {
        if (words.size() != 2 && !(words.size() == 4 && words[2] == "--note")) {
            throw std::invalid_argument("usage: update ID FILE [--note TEXT]");
        }
        const std::optional<std::string> note = words.size() == 4 ? std::optional(words[3]) : std::nullopt;
        m_workflow.UpdateOutputInPlace(words[0], ReadPlanes(words[1]), std::nullopt, note);
        const WorkNode& node = m_workflow.Node(words[0]);
        return Json{{"Id", node.Id}, {"Revision", node.Revision}, {"Fresh", m_workflow.IsFresh(node)}};
    }

    Workflow& m_workflow;
    const ReviewServices& m_services;
    std::stop_token m_stop;
};

int WorkflowCommand(Arguments args, std::stop_token stop) {
    if (args.empty()) {
        throw std::invalid_argument(std::string(Usage));
    }
    OutsideTools tools{ProgramSearchRoots::FromEnvironment()};
    double referencePeak = 0;
    std::optional<std::filesystem::path> cache;
    SolvingDatabase database;
    bool databaseNamed = false;
    ConeSettings cone;
    std::size_t at = 1;
    for (; at < args.size() && args[at].starts_with("--"); ++at) {
        if (args[at] == "--cache" && at + 1 < args.size()) {
            cache = args[++at];
        } else if (database.Parse(args, at, Usage)) {
            databaseNamed = true;
        } else if (!cone.Parse(args, at) && !TakeOutsideFlag("workflow", args, at, tools, referencePeak)) {
            throw std::invalid_argument(std::string(Usage));
        }
    }
    // The colour calibration's review solves the picture only with a star database named here.
    PlateSolving solving;
    if (databaseNamed) {
        database.LoadInto(solving);
    }
    const PictureSolving solver(solving);
    const GaiaConeQuery catalogue(cone.QueryOptions());
    const ReviewServices services{.Tools = tools,
                                  .Culture = NumberCulture::Invariant(),
                                  .Solver = databaseNamed ? &solver : nullptr,
                                  .Catalogue = catalogue};
    ToolRouting::Refresh(tools, stop);
    const RoutedStepTools stepTools(tools);
    std::unique_ptr<Workflow> workflow = ReadTestGraph(args[0], stepTools, tools, referencePeak);
    std::optional<ScopedTempDir> scratch;
    if (cache) {
        workflow->Folder = *cache;
        Workflow::SweepFolder(*cache);
    } else {
        scratch.emplace("veldrin-wf-");
        workflow->Folder = scratch->Path();
    }
    GraphSession session(*workflow, services, stop);
    const Arguments commands = args.subspan(at);
    std::size_t start = 0;
    while (start <= commands.size()) {
        std::size_t end = start;
        while (end < commands.size() && commands[end] != ";") {
            ++end;
        }
        fmt::print("{}\n", session.Run(commands.subspan(start, end - start)).dump());
        std::fflush(stdout);
        start = end + 1;
    }
    return 0;
}

} // namespace

// Runs test graphs of workflow steps command by command: runs, state, settings, replaced outputs and clearing.
int RunWorkflow(Arguments args) {
    return RunStoppable(args, WorkflowCommand);
}

} // namespace halvorn::hvtool
