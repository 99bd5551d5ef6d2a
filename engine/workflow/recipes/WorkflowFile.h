#pragma once

#include "mosaic/MosaicOptions.h"
#include "workflow/graph/Workflow.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace halvorn {

struct NumberCulture;

// The workflow settings file (".vdflow", format "veldrin-workflow"): which steps of a workflow are on, which pause
// and every step's options, written from one workflow and applied by step id to another of the same kind. Reading
// clamps numbers into their ranges and never half-applies a file: every step object is converted first, and the
// workflow changes only when all of them were. Errors are InvalidData with the sentence the user reads.
namespace WorkflowFile {

using Json = nlohmann::ordered_json;

// A file read back: the workflow kind, its title and target, and the step objects as they were written.
struct Loaded {
    std::string WorkflowId;
    std::string Title;
    std::string Target;
    Json Steps = Json::array();

    bool operator==(const Loaded&) const = default;
    // "Loaded { WorkflowId = …, Title = …, Target = …, Steps = [...] }".
    std::string ToString() const;
};

// The file's text: indented by two spaces, "saved" in the local time of now.
std::string ToJson(const Workflow& workflow, const std::string& target);
// "Not a workflow file: <the reader's message>" for text that is not JSON, "Not a Veldrin workflow file." for JSON
// of another kind.
Loaded Parse(const std::string& text);
// Sets the matching steps in place and returns how many step objects matched a step; option texts are written in
// the culture (the one the workflow's steps were made with). Nothing changes when any step object is refused.
int Apply(Workflow& workflow, const Loaded& loaded, const NumberCulture& culture);

// Writes the file through "<path>.part" and a rename.
void Save(const std::filesystem::path& path, const Workflow& workflow, const std::string& target);
// Reads and parses a file; a missing or unreadable file is the file system's error naming it.
Loaded Load(const std::filesystem::path& path);

// The options object of a step's options record, or none for a record the file does not hold.
std::optional<Json> OptionsToJson(const StepOptions& options);
Json SerializeMosaicOptions(const MosaicOptions& options);
// A new record of the current record's kind read from the object (fields it leaves out copied from the current
// record), or none when the current record is not one the file holds or the object's "type" is another's.
std::optional<StepOptions> OptionsFromJson(const Json& object, const StepOptions& current,
                                           const NumberCulture& culture);

} // namespace WorkflowFile
} // namespace halvorn
