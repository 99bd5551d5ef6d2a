/*
 * Checks, through two tables of optional type strings, how ObjectKinds sorts an object type into a
 * family and how it spells the type out for display.
 */
#include "catalog/ObjectKinds.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvorn {
namespace {

TEST(ObjectKinds, FamilyOfReadsCodesThenWords) {
    // A code and its wording may differ in family: "Cl+N" is a Nebula, but "Cluster with
    // nebulosity" is a Cluster. "Planetary Nebula" must give Planetary although it also contains
    // the nebula word, and plain "Nova" must not be caught by the rule that accepts "Supernova
    // remnant".
    const std::pair<std::optional<std::string>, ObjectFamily> cases[] = {
        {"G", ObjectFamily::Galaxy},
        {" GPair ", ObjectFamily::Galaxy},
        {"PN", ObjectFamily::Planetary},
        {"DrkN", ObjectFamily::Nebula},
        {"Cl+N", ObjectFamily::Nebula},
        {"Cluster with nebulosity", ObjectFamily::Cluster},
        {"*Ass", ObjectFamily::Cluster},
        {"Globular cluster", ObjectFamily::Cluster},
        {"Stellar association", ObjectFamily::Cluster},
        {"HII region", ObjectFamily::Nebula},
        {"Supernova remnant", ObjectFamily::Nebula},
        {"Planetary Nebula", ObjectFamily::Planetary},
        {"Spiral GALAXY", ObjectFamily::Galaxy},
        {"*", ObjectFamily::Other},
        {"**", ObjectFamily::Other},
        {"Nova", ObjectFamily::Other},
        {"NonEx", ObjectFamily::Other},
        {"Other", ObjectFamily::Other},
        {"  ", ObjectFamily::Other},
        {std::nullopt, ObjectFamily::Other},
    };
    for (const auto& [type, family] : cases) {
        EXPECT_EQ(ObjectKinds::FamilyOf(type), family) << type.value_or("(none)");
    }
}

TEST(ObjectKinds, NameOfSpellsOutCodesAndPassesWordsThrough) {
    // Codes are trimmed but matched with their case: " OCl " becomes "Open cluster", while "ocl"
    // is taken for ordinary words and returned as it is. Empty and absent types both give
    // "Object".
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {" OCl ", "Open cluster"},           {"ocl", "ocl"},        {"*Ass", "Stellar association"},
        {"Cl+N", "Cluster with nebulosity"}, {"**", "Double star"}, {"Other", "Other object"},
        {" Open cluster ", "Open cluster"},  {"", "Object"},        {std::nullopt, "Object"},
    };
    for (const auto& [type, name] : cases) {
        EXPECT_EQ(ObjectKinds::NameOf(type), name) << type.value_or("(none)");
    }
}

} // namespace
} // namespace halvorn
