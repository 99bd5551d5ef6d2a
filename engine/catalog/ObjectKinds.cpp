/*
 * Turns a catalogue type text into a family or a readable name. Both lookups trim the text and try
 * an exact, case-sensitive match against a code table first; only the family lookup then searches
 * for words, while the name lookup hands unknown text back.
 */
#include "catalog/ObjectKinds.h"

#include "catalog/CatalogText.h"
#include "common/AsciiCase.h"

#include <array>
#include <utility>

namespace halvorn {

namespace {

// Codes named below but absent here, such as "*", "Nova" and "NonEx", hold none of the searched
// words either, so they end up as Other.
constexpr std::array<std::pair<std::string_view, ObjectFamily>, 15> FamilyCodes{{
    {"G", ObjectFamily::Galaxy},
    {"GPair", ObjectFamily::Galaxy},
    {"GTrpl", ObjectFamily::Galaxy},
    {"GGroup", ObjectFamily::Galaxy},
    {"PN", ObjectFamily::Planetary},
    {"EmN", ObjectFamily::Nebula},
    {"HII", ObjectFamily::Nebula},
    {"Neb", ObjectFamily::Nebula},
    {"RfN", ObjectFamily::Nebula},
    {"SNR", ObjectFamily::Nebula},
    {"DrkN", ObjectFamily::Nebula},
    {"Cl+N", ObjectFamily::Nebula},
    {"OCl", ObjectFamily::Cluster},
    {"GCl", ObjectFamily::Cluster},
    {"*Ass", ObjectFamily::Cluster},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 20> TypeNames{{
    {"*", "Star"},
    {"**", "Double star"},
    {"G", "Galaxy"},
    {"GPair", "Galaxy pair"},
    {"GTrpl", "Galaxy triplet"},
    {"GGroup", "Galaxy group"},
    {"PN", "Planetary nebula"},
    {"EmN", "Emission nebula"},
    {"GCl", "Globular cluster"},
    {"HII", "HII region"},
    {"Neb", "Nebula"},
    {"OCl", "Open cluster"},
    {"RfN", "Reflection nebula"},
    {"SNR", "Supernova remnant"},
    {"*Ass", "Stellar association"},
    {"Cl+N", "Cluster with nebulosity"},
    {"DrkN", "Dark nebula"},
    {"Nova", "Nova"},
    {"NonEx", "Not existing"},
    {"Other", "Other object"},
}};

} // namespace

std::string ToString(ObjectFamily family) {
    switch (family) {
    case ObjectFamily::Galaxy:
        return "Galaxy";
    case ObjectFamily::Nebula:
        return "Nebula";
    case ObjectFamily::Planetary:
        return "Planetary";
    case ObjectFamily::Cluster:
        return "Cluster";
    case ObjectFamily::Other:
        return "Other";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return "Other";
}

ObjectFamily ObjectKinds::FamilyOf(const std::optional<std::string>& type) {
    const std::string_view trimmed = type ? CatalogText::Trim(*type) : std::string_view();
    if (trimmed.empty()) {
        return ObjectFamily::Other;
    }
    for (const auto& [code, family] : FamilyCodes) {
        if (trimmed == code) {
            return family;
        }
    }
    // Lowering the case here lets "Open Cluster" and "open cluster" match alike, unlike the codes
    // above.
    const std::string lower = ToAsciiLower(trimmed);
    const auto contains = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    // The first matching word wins, so the order of these tests is part of the result: "Galaxy
    // cluster" is a Galaxy.
    if (contains("galaxy")) {
        return ObjectFamily::Galaxy;
    }
    // Must come before the nebula test, because "Planetary nebula" contains both words.
    if (contains("planetary")) {
        return ObjectFamily::Planetary;
    }
    // Also ahead of the nebula test, so a text naming both a cluster and a nebula is a Cluster.
    if (contains("cluster") || contains("association")) {
        return ObjectFamily::Cluster;
    }
    if (contains("nebula") || contains("hii") || contains("remnant")) {
        return ObjectFamily::Nebula;
    }
    return ObjectFamily::Other;
}

std::string ObjectKinds::NameOf(const std::optional<std::string>& type) {
    const std::string_view trimmed = type ? CatalogText::Trim(*type) : std::string_view();
    if (trimmed.empty()) {
        return "Object";
    }
    for (const auto& [code, name] : TypeNames) {
        if (trimmed == code) {
            return std::string(name);
        }
    }
    // An unlisted type keeps its own wording and case, so a type already written in words passes
    // through.
    return std::string(trimmed);
}

} // namespace halvorn
