#include "UserMessage.h"

#include "common/FailureReason.h"

#include <cstddef>

namespace halvorn::hvtool {

namespace {

// Long enough for a usage line or a message naming two deep paths.
constexpr std::size_t MostMessageCharacters = 4000;

} // namespace

std::string UserMessage(const std::exception& error) { return FailureSentence(error, MostMessageCharacters); }

} // namespace halvorn::hvtool
