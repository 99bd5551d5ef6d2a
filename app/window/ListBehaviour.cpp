#include "window/ListBehaviour.h"

#include <algorithm>

namespace halvorn::app {

FrameRow* ListBehaviour::Step(const std::vector<FrameRow*>& shown, const FrameRow* selected, int delta) {
    if (shown.empty()) {
        return nullptr;
    }
    const auto at = std::find(shown.begin(), shown.end(), selected);
    if (at == shown.end()) {
        return delta < 0 ? shown.back() : shown.front();
    }
    const auto index = static_cast<long>(at - shown.begin()) + delta;
    return shown[static_cast<std::size_t>(std::clamp(index, 0L, static_cast<long>(shown.size()) - 1))];
}

} // namespace halvorn::app
