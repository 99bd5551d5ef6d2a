#pragma once

#include "edit/EditLayer.h"
#include "process/GradientResult.h"
#include "process/StatusReceivers.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The planes the engine handed back as the editor's own, for a new layer.
inline EditLayer::PlaneList CopiesOf(const std::vector<SharedPlane>& planes) {
    EditLayer::PlaneList copies;
    copies.reserve(planes.size());
    for (const SharedPlane& plane : planes) {
        copies.push_back(*plane);
    }
    return copies;
}

// A layer's planes as the engine's processes read them.
inline std::vector<std::span<const float>> SpansOf(const EditLayer::PlaneList& planes) {
    return {planes.begin(), planes.end()};
}

// A run's message reporter as the engine's status receiver; it lives as long as the run's work.
inline StatusReceiver Forwarded(const std::function<void(const std::string&)>& message) {
    return [&message](std::string_view text) { message(std::string(text)); };
}

} // namespace halvorn::app
