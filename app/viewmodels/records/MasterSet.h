#pragma once

#include "stores/MasterKind.h"

#include <optional>
#include <string>

namespace halvorn::app {

// The master files that calibrate one night's lights (each absent for none) and the lights' exposure the dark is
// scaled to. Equal sets are loaded once however many frames share them.
struct MasterSet {
    std::optional<std::string> Dark{};
    std::optional<std::string> Bias{};
    std::optional<std::string> Flat{};
    std::optional<double> Exposure{}; // seconds
    std::optional<std::string> DarkFlat{};

    bool HasAny() const { return Dark || Bias || Flat || DarkFlat; }
    // The master of one kind.
    const std::optional<std::string>& Of(MasterKind kind) const;

    // Paths compare exactly; two exposures that are not numbers count as equal.
    bool operator==(const MasterSet& other) const;
    std::string ToString() const;
};

} // namespace halvorn::app
