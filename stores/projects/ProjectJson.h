#pragma once

#include "edit/LayerLook.h"
#include "stores/projects/ProjectData.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace halvorn::app {

// The project file's own JSON forms: camelCase members in the file's fixed order, read tolerantly (a missing or
// ill-typed member takes its default and never fails the whole file).
class ProjectJson {
public:
    static constexpr std::string_view Format = "veldrin-project";

    static nlohmann::ordered_json LookToJson(const LayerLook& look);
    // A look of the layer kind; anything but an object is that kind's default look.
    static LayerLook LookFrom(const nlohmann::ordered_json* node, LayerKind kind);
    // [[x, y], ...] in the curve's point order.
    static nlohmann::ordered_json CurveToJson(const ToneCurve& curve);
    // Points that are not two-number arrays are skipped; fewer than two points give the identity curve.
    static ToneCurve CurveFrom(const nlohmann::ordered_json* node);

    // The member as a string, else the fallback.
    static std::string Str(const nlohmann::ordered_json& object, const char* key, const std::string& fallback);
    // The member read as a round-trip date, else the zero date (none).
    static ProjectDate Date(const nlohmann::ordered_json& object, const char* key);

    // The whole file's text: two-space indent, a line feed at the end.
    static std::string Text(const ProjectData& data);
    // Reads a file's text; folderName supplies the name and the title a file leaves out. Throws InvalidData
    // "project.json is not a project." for a root that is not an object (or text that is not JSON, with the
    // parser's message) and "project.json is not a Veldrin project." for another format.
    static ProjectData Parse(std::string_view text, const std::string& folderName);
};

} // namespace halvorn::app
