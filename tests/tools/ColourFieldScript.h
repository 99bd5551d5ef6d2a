#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace halvorn::testing {

// Runs colour_field.py (the colour model written again with numpy, and colour fields made and measured with it)
// with one command and its JSON request; its JSON answer, or a test failure carrying its errors.
nlohmann::json RunColourField(const std::string& command, const nlohmann::json& request);

} // namespace halvorn::testing
