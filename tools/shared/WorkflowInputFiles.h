#pragma once

#include "workflow/FileWorkflowInputs.h"

#include <string>
#include <string_view>

namespace halvorn::tools {

// A filter role letter of "LRGBHOS"; std::invalid_argument "<program>: 'X' in <where> is no filter role ..." else.
char FilterRoleOf(const std::string& key, std::string_view where, const std::string& program);

// The stack files of an inputs file ({Stacks {role: path}, Camera, DualBand, DualBandSii, Panels {role: [path]}}),
// relative paths taken from the file's folder. Errors name the program and what is wrong.
FileWorkflowInputs::Files ReadWorkflowInputFiles(const std::string& file, const std::string& program);

} // namespace halvorn::tools
