/*
 * Passes the request to the Python script as one command-line argument; a non-zero exit becomes an
 * exception, otherwise the script's output is parsed as JSON.
 */
#include "ColourFieldScript.h"

#include "support/Process.h"

#include <stdexcept>

namespace halvorn::testing {

nlohmann::json RunColourField(const std::string& command, const nlohmann::json& request) {
    const ProcessResult result = RunProcess(HALVORN_PYTHON, {COLOUR_FIELD_SCRIPT, command, request.dump()});
    if (result.ExitCode != 0) {
        throw std::runtime_error("colour_field.py " + command + " failed: " + result.Errors);
    }
    return nlohmann::json::parse(result.Output);
}

} // namespace halvorn::testing
