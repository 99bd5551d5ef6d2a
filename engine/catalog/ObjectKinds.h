#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// The family of an object, which sets its colour and symbol in the views.
enum class ObjectFamily { Galaxy = 0, Nebula = 1, Planetary = 2, Cluster = 3, Other = 4 };

std::string ToString(ObjectFamily family);

// Reads the catalogue's object types, written as short codes ("G", "OCl", "EmN") or as words ("Open cluster").
struct ObjectKinds {
    // The family of a type: the codes by table, other texts by the words they contain; blank is Other.
    static ObjectFamily FamilyOf(const std::optional<std::string>& type);

    // A readable name: "Open cluster" for "OCl", "Object" for a blank type, other texts trimmed and unchanged.
    static std::string NameOf(const std::optional<std::string>& type);
};

} // namespace halvorn
