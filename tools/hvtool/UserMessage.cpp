#include "UserMessage.h"

#include "common/EchoedText.h"
#include "common/FailureReason.h"

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>

namespace halvorn::hvtool {

namespace {

// Long enough for a usage line or a message naming two deep paths.
constexpr std::size_t MostMessageCharacters = 4000;

} // namespace

std::string UserMessage(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::string reason = FailureReason(error);
        if (fileError->path1().empty()) {
            return EchoedText(fmt::format("A file could not be used: {}.", reason), MostMessageCharacters);
        }
        return EchoedText(fmt::format("Could not use {}: {}.", fileError->path1().string(), reason),
                          MostMessageCharacters);
    }
    return EchoedText(error.what(), MostMessageCharacters);
}

} // namespace halvorn::hvtool
