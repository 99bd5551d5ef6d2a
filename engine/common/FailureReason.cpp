#include "common/FailureReason.h"

#include "common/EchoedText.h"

#include <fmt/format.h>

#include <cstddef>
#include <filesystem>
#include <ios>

namespace halvorn {

namespace {

// Room for a reader's sentence that quotes a value or two.
constexpr std::size_t MostReasonCharacters = 600;

} // namespace

std::string FailureReason(const std::exception& error) {
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        return fileError->code().message();
    }
    if (dynamic_cast<const std::ios_base::failure*>(&error) != nullptr) {
        // The stream library's own text ("basic_filebuf::underflow error reading the file") says nothing more.
        return "the file could not be read";
    }
    return EchoedText(error.what(), MostReasonCharacters);
}

std::string FailureSentence(const std::exception& error, std::size_t limit) {
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        const std::string reason = FailureReason(error);
        if (fileError->path1().empty()) {
            return EchoedText(fmt::format("A file could not be used: {}.", reason), limit);
        }
        return EchoedText(fmt::format("Could not use {}: {}.", fileError->path1().string(), reason), limit);
    }
    if (dynamic_cast<const std::ios_base::failure*>(&error) != nullptr) {
        return "A file could not be read.";
    }
    return EchoedText(error.what(), limit);
}

} // namespace halvorn
