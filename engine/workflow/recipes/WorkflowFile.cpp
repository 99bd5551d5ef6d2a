/*
 * Writes a workflow's step settings as JSON text and applies such text to another workflow's
 * nodes. ToJson builds the text and Save puts it on disk; Load reads a file and hands its text to
 * Parse, which checks the envelope and keeps the step objects raw in a Loaded. Apply then
 * interprets those objects in two passes, first collecting StepChange records and then assigning
 * them, so a refusal in the first pass leaves the workflow untouched. ToJson and Apply must agree
 * on the meaning of "enabled", "pause" and "options".
 */
#include "workflow/recipes/WorkflowFile.h"

#include "common/JsonFile.h"
#include "common/JsonText.h"
#include "common/OperationErrors.h"
#include "common/PartFile.h"
#include "common/StreamFailure.h"

#include <cerrno>
#include <ctime>
#include <fstream>
#include <system_error>

namespace halvorn::WorkflowFile {
namespace {

// ToJson writes this word and Parse compares it exactly, so changing it makes files already saved
// unreadable.
constexpr const char* FormatWord = "veldrin-workflow";
constexpr int FormatVersion = 1;
constexpr int Indent = 2;

std::string LocalMinute() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The text of a key, the empty text when missing or null; a value of another kind is refused.
std::string TextOf(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (!found->is_string()) {
        throw InvalidData(std::string("The workflow file's \"") + key + "\" is not a text.");
    }
    return found->get<std::string>();
}

// A flag of a step object, none when missing or null.
std::optional<bool> FlagOf(const Json& step, const char* key) {
    const auto found = step.find(key);
    if (found == step.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        throw InvalidData(std::string("The workflow file's \"") + key + "\" is not true or false.");
    }
    return found->get<bool>();
}

// What one step object will change, worked out before anything changes.
struct StepChange {
    // An index into workflow.Nodes, valid because Apply neither adds nor removes nodes between its
    // two passes.
    std::size_t Node = 0;
    // Here and in the fields below, none means that the node keeps its value.
    std::optional<bool> Enabled{};
    std::optional<bool> PauseBefore{};
    std::optional<bool> PauseAfter{};
    std::optional<StepOptions> Options{};
};

} // namespace

std::string Loaded::ToString() const {
    return "Loaded { WorkflowId = " + WorkflowId + ", Title = " + Title + ", Target = " + Target +
           ", Steps = " + Steps.dump(-1, ' ', false, Json::error_handler_t::replace) + " }";
}

std::string ToJson(const Workflow& workflow, const std::string& target) {
    Json steps = Json::array();
    for (const WorkNode& node : workflow.Nodes) {
        Json step{{"id", node.Id}};
        if (node.Optional) {
            step["enabled"] = node.Enabled;
        }
        // One key serves two fields: a review node stores PauseBefore under "pause", another node
        // PauseAfter if it can pause there. Apply repeats this branch, so the two must change
        // together.
        if (node.Review) {
            step["pause"] = node.PauseBefore;
        } else if (node.CanPauseAfter) {
            step["pause"] = node.PauseAfter;
        }
        if (std::optional<Json> options = OptionsToJson(node.Options)) {
            step["options"] = std::move(*options);
        }
        // Size 1 means that nothing but the id was added, so the step has no setting to restore
        // and is left out.
        if (step.size() > 1) {
            steps.push_back(std::move(step));
        }
    }
    const Json file{{"format", FormatWord},         {"version", FormatVersion}, {"workflow", workflow.Id},
                    {"title", workflow.Title},      {"target", target},         {"saved", LocalMinute()},
                    {"steps", std::move(steps)}};
    // A target name is the user's text: bytes that are no UTF-8 are written as U+FFFD rather than refused.
    return file.dump(Indent, ' ', false, Json::error_handler_t::replace);
}

Loaded Parse(const std::string& text) {
    Json root;
    try {
        root = ParseJsonText(text, "the text");
    } catch (const InvalidData& error) {
        throw InvalidData(std::string("Not a workflow file: ") + error.what() + ".");
    }
    const auto format = root.is_object() ? root.find("format") : root.end();
    // The order matters: the kind is tested before get, which would throw the library's own error
    // on a non-text, and contains guards the [] access, which would insert a missing key.
    const bool ours = root.is_object() && format != root.end() && format->is_string() &&
                      format->get<std::string>() == FormatWord && root.contains("workflow") &&
                      !root["workflow"].is_null();
    if (!ours) {
        throw InvalidData("Not a Veldrin workflow file.");
    }
    // A "workflow" of 5 passes the null test above and is refused here by TextOf.
    Loaded loaded{.WorkflowId = TextOf(root, "workflow"),
                  .Title = TextOf(root, "title"),
                  .Target = TextOf(root, "target"),
                  .Steps = Json::array()};
    // Missing or non-array steps leave the empty array, for which Apply returns 0.
    if (const auto steps = root.find("steps"); steps != root.end() && steps->is_array()) {
        loaded.Steps = *steps;
    }
    return loaded;
}

int Apply(Workflow& workflow, const Loaded& loaded, const NumberCulture& culture) {
    std::vector<StepChange> changes;
    for (const Json& step : loaded.Steps) {
        if (!step.is_object()) {
            continue;
        }
        const auto id = step.find("id");
        if (id != step.end() && !id->is_null() && !id->is_string()) {
            throw InvalidData("The workflow file's \"id\" is not a text.");
        }
        // Both flags are read before the id is looked up, so a wrong kind refuses the file even in
        // a step without an id or with an unknown one.
        const std::optional<bool> enabled = FlagOf(step, "enabled");
        const std::optional<bool> pause = FlagOf(step, "pause");
        if (id == step.end() || id->is_null()) {
            continue;
        }
        std::size_t index = 0;
        while (index < workflow.Nodes.size() && workflow.Nodes[index].Id != id->get<std::string>()) {
            ++index;
        }
        if (index == workflow.Nodes.size()) {
            continue;
        }
        const WorkNode& node = workflow.Nodes[index];
        StepChange change{.Node = index};
        // A flag the node does not support is dropped: "enabled": false on a step that is not
        // optional changes nothing.
        if (node.Optional) {
            change.Enabled = enabled;
        }
        if (node.Review) {
            change.PauseBefore = pause;
        } else if (node.CanPauseAfter) {
            change.PauseAfter = pause;
        }
        if (const auto options = step.find("options"); options != step.end() && options->is_object()) {
            // A step named twice reads its second object over what the first one set.
            StepOptions current = node.Options;
            // The last earlier change with options wins. If the first object sets a strength of
            // 0.4 and the second gives just iterations, the strength stays 0.4.
            for (const StepChange& earlier : changes) {
                if (earlier.Node == index && earlier.Options) {
                    current = *earlier.Options;
                }
            }
            // May throw, which is harmless to the workflow at this point, or give none for another
            // type, which leaves the node's options alone.
            change.Options = OptionsFromJson(*options, current, culture);
        }
        changes.push_back(std::move(change));
    }
    for (const StepChange& change : changes) {
        WorkNode& node = workflow.Nodes[change.Node];
        if (change.Enabled) node.Enabled = *change.Enabled;
        if (change.PauseBefore) node.PauseBefore = *change.PauseBefore;
        if (change.PauseAfter) node.PauseAfter = *change.PauseAfter;
        if (change.Options) node.Options = *change.Options;
    }
    // Counts step objects, not nodes: a step named twice adds 2, and a match that set no field
    // still adds 1.
    return static_cast<int>(changes.size());
}

void Save(const std::filesystem::path& path, const Workflow& workflow, const std::string& target) {
    const std::string text = ToJson(workflow, target);
    WriteThroughPart(path, [&](const std::filesystem::path& part) {
        // Cleared so that a code left by an earlier call is not reported as the reason for this
        // failure.
        errno = 0;
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        file << text << '\n';
        // Closing flushes the buffer, so a full disk may show up only here; the test comes after
        // it and also catches a failed open.
        file.close();
        if (!file) {
            // The system's reason (a full disk, a folder in the way), which the stream does not keep.
            throw std::filesystem::filesystem_error("The workflow file cannot be written", part, StreamFailureReason());
        }
    });
}

Loaded Load(const std::filesystem::path& path) {
    return Parse(ReadSettingsFile(path, "workflow settings file"));
}

} // namespace halvorn::WorkflowFile
