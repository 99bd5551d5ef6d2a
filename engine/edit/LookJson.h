#pragma once

#include "edit/LayerLook.h"

#include <nlohmann/json.hpp>
#include <string>

namespace halvorn {

// A look as the tools print and read it and as the editor hands it on: every field by its name, enumerations by member
// name, curves as their points ([{"X": x, "Y": y}, ...]).
nlohmann::ordered_json LookToJson(const LayerLook& look);

// Reads a look back; a missing field takes the default look of the kind. Throws std::invalid_argument naming the
// field on an unknown field or a value of the wrong kind.
LayerLook LookFromJson(const nlohmann::ordered_json& json, LayerKind kind);

// Reads a look from a JSON file (as LookFromJson).
LayerLook ReadLookFile(const std::string& path, LayerKind kind);

// Sets one field from its text ("Brightness=0.2", "Mode=Mtf", "ScnrMagenta=true", "Master=0.5,0.6;0.8,0.9").
void SetLookField(nlohmann::ordered_json& json, const std::string& assignment);

} // namespace halvorn
