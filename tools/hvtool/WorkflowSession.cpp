/*
 * Carries out the commands of `hvtool workflow` on one workflow and answers each with a line of
 * JSON on stdout. RunAll cuts the words at ";" and passes each group to Run, which picks the
 * command by its first word. Because the groups share m_workflow, a `set` or `update` acts on the
 * `run` or `state` that follows. A failed step is part of the answer of `run`, while a wrong
 * command throws and ends the rest.
 */
#include "WorkflowSession.h"

#include "UserMessage.h"
#include "WorkflowReview.h"

#include "common/EchoedText.h"
#include "common/OperationErrors.h"
#include "pictures/FitsReader.h"
#include "workflow/graph/WorkflowException.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <stdexcept>

namespace halvorn::hvtool {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

Json EventJson(const NodeEvent& event) {
    return Json{{"NodeId", event.NodeId},
                {"State", ToString(event.State)},
                {"Fraction", event.Fraction},
                {"Text", event.Text}};
}

// Takes only these spellings; `TRUE`, `yes` or an empty value is refused, not read as false.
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

// null means the step holds no outputs; an empty map would give {} instead. The pixels are left
// out: size, numbers and cache path describe each picture.
Json OutputsJson(const std::optional<PictureMap>& outputs) {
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

} // namespace

WorkflowSession::WorkflowSession(Workflow& workflow, const ReviewServices& services, std::stop_token stop,
                                 std::string usage, OptionsMerger merger, FurtherCommand further)
    : m_workflow(workflow), m_services(services), m_stop(std::move(stop)), m_usage(std::move(usage)),
      m_merger(std::move(merger)), m_further(std::move(further)) {}

Json WorkflowSession::Run(Arguments words) {
    if (words.empty()) {
        throw std::invalid_argument(m_usage);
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
    // Asked last, so it cannot replace a command above; an empty optional means that it does not
    // know the name either.
    if (m_further) {
        if (std::optional<Json> answer = m_further(name, rest)) {
            return std::move(*answer);
        }
    }
    throw std::invalid_argument("hvtool workflow: unknown command '" + EchoedText(name) + "'.");
}

// For `run A ; state` the first round takes words 0 and 1, `start` becomes 3, the second takes
// `state` and `start` becomes 5, past the end. With no words, or after a closing ";", an empty
// group still reaches Run, which throws the usage.
void WorkflowSession::RunAll(Arguments commands) {
    std::size_t start = 0;
    while (start <= commands.size()) {
        std::size_t end = start;
        while (end < commands.size() && commands[end] != ";") {
            ++end;
        }
        fmt::print("{}\n", Run(commands.subspan(start, end - start)).dump());
        // Flushed so that a program reading through a pipe has this answer before the next
        // command, which may run long, begins.
        std::fflush(stdout);
        start = end + 1;
    }
}

// A failure of the run becomes Error in the answer instead of an exception, so later commands
// still run and the events gathered until then are kept.
Json WorkflowSession::RunTarget(Arguments words) {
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
        // Printing and both lists share the lock, so events stand in Events in the order of their
        // lines on stderr.
        const std::lock_guard guard(lock);
        fmt::print(stderr, "event {} {} {} {}\n", event.NodeId, ToString(event.State), event.Fraction,
                   EchoedText(event.Text));
        events.push_back(EventJson(event));
        // Both tests are needed for Ran: a Done event with Fraction 0.5 stays in Events only, and
        // so does one with Fraction 1 in another state.
        if (event.Fraction == 1 && (event.State == NodeState::Done || event.State == NodeState::Skipped)) {
            ran.push_back(event.NodeId);
        }
    };
    // Each pause is noted whether or not it stops the run; the answer is false just for the ids
    // named by --stop.
    const auto pause = [&](const WorkNode& node, Workflow::PausePoint point) {
        paused.push_back(Json{{"NodeId", node.Id}, {"When", point == Workflow::PausePoint::Before ? "before" : "after"}});
        return !stopAt.contains(node.Id);
    };
    Json error = nullptr;
    Json errorNode = nullptr;
    const Clock::time_point started = Clock::now();
    // The special types are caught before std::exception, which would otherwise take them and lose
    // the failed step's id.
    try {
        m_workflow.RunAsync(target, receive, m_stop, pause, review);
    } catch (const WorkflowException& failure) {
        error = UserMessage(failure);
        errorNode = failure.NodeId();
    } catch (const Cancelled& stopped) {
        // A stop requested on the session's own token goes on to the caller; a Cancelled without
        // it is reported like other errors.
        if (m_stop.stop_requested()) {
            throw;
        }
        error = UserMessage(stopped);
    } catch (const std::exception& failure) {
        error = UserMessage(failure);
    }
    const std::chrono::duration<double> seconds = Clock::now() - started;
    return Json{{"Target", target}, {"Ran", ran},     {"Paused", paused},         {"Events", events},
                {"Error", error},   {"ErrorNodeId", errorNode}, {"Seconds", seconds.count()}};
}

// Steps come in the workflow's order; a stamp or error that is not set shows as null.
Json WorkflowSession::State() const {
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

Json WorkflowSession::Set(Arguments words) {
    if (words.size() < 2) {
        throw std::invalid_argument("usage: set ID Enabled=…|PauseBefore=…|PauseAfter=…|Options=JSON");
    }
    WorkNode& node = m_workflow.Node(words[0]);
    // Words apply from left to right, each at once, so those before a refused word stay in effect.
    for (const std::string& word : words.subspan(1)) {
        // Without an equals sign substr takes the whole word as the field and the value is empty,
        // which Flag then refuses.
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
            node.Options = m_merger(node, value);
        } else {
            throw std::invalid_argument("hvtool workflow set: unknown field '" + EchoedText(field) + "'.");
        }
    }
    return Json{{"Id", node.Id}, {"Stamp", m_workflow.StampOf(node)}};
}

Json WorkflowSession::Update(Arguments words) {
    if (words.size() != 2 && !(words.size() == 4 && words[2] == "--note")) {
        throw std::invalid_argument("usage: update ID FILE [--note TEXT]");
    }
    const std::optional<std::string> note = words.size() == 4 ? std::optional(words[3]) : std::nullopt;
    // The planes are read before the workflow is touched, so an exception from reading the file
    // leaves the step as it was.
    m_workflow.UpdateOutputInPlace(words[0], ReadPlanes(words[1]), std::nullopt, note);
    // Looked up after the update, so Revision and Fresh tell its effect.
    const WorkNode& node = m_workflow.Node(words[0]);
    return Json{{"Id", node.Id}, {"Revision", node.Revision}, {"Fresh", m_workflow.IsFresh(node)}};
}

} // namespace halvorn::hvtool
