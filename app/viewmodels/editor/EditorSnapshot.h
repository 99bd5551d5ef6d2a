#pragma once

#include <nlohmann/json.hpp>

namespace halvorn::app {

class EditorViewModel;

// The editor's state as the headless driver prints it and the window probe reports it: the opening and layer
// state, the runner, the history rows, every look property by name with the curve, both looks, the inspector's
// tab and cards.
nlohmann::ordered_json EditorSnapshot(const EditorViewModel& editor);

} // namespace halvorn::app
