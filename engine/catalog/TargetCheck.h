#pragma once

#include "catalog/DeepSkyObject.h"

#include <optional>
#include <string>
#include <vector>

namespace halvorn {

// A catalogue object a frame may show, with how well it fits the frame.
struct TargetCandidate {
    DeepSkyObject Object;
    double SeparationArcmin = 0; // the object's centre from the frame centre on the tangent plane, arcminutes
    bool CentreInside = false;   // the frame centre lies inside the object's outline
    double Score = 0;            // how likely the frame shows this object; higher is better

    bool operator==(const TargetCandidate& other) const;
    std::string ToString() const;
};

enum class TargetCheckKind {
    NoName = 0,       // the frame has no target name
    Unrecognised = 1, // the name resolves to no object
    InFrame = 2,      // the named object is in the frame
    NotInFrame = 3,   // the named object is not in the frame
};

std::string ToString(TargetCheckKind kind);

// Whether a frame's target name matches what the frame shows, and what it most likely shows.
struct TargetCheck {
    TargetCheckKind Kind = TargetCheckKind::NoName;
    std::optional<DeepSkyObject> Named;       // present for InFrame and NotInFrame
    std::vector<TargetCandidate> Suggestions; // best first, at most three

    bool operator==(const TargetCheck& other) const = default;
    std::string ToString() const;
};

} // namespace halvorn
