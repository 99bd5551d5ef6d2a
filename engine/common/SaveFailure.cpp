#include "common/SaveFailure.h"

#include "common/EchoedText.h"
#include "common/PartFile.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace halvorn {

namespace {

namespace fs = std::filesystem;

// A long name is shown whole up to this; the message stays a few lines.
constexpr std::size_t MostNameCharacters = 120;
constexpr std::size_t MostMessageCharacters = 600;

struct Advice {
    std::string Why;
    std::string Todo;
};

Advice AdviceFor(const std::error_code& code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        switch (code.value()) {
        case ENOSPC:
        case EDQUOT:
            return {"the disk is full", "Free some space on it, or save on another disk."};
        case EACCES:
        case EPERM:
            return {"the folder may not be written to", "Save it in a folder of your own."};
        case EROFS:
            return {"the disk can only be read", "Save it on another disk."};
        case ENAMETOOLONG:
            return {"the name is too long for the disk", "Choose a shorter name."};
        case ENOENT:
            return {"its folder is not there", "Choose a folder that exists."};
        case ENOTDIR:
            return {"a file stands where its folder should be", "Move that file away, or choose another folder."};
        case EISDIR:
        case EEXIST:
            return {"something of that name is in the way", "Choose another name or folder."};
        case EIO:
            return {"the disk could not be written", "Check the disk, then save again."};
        default:
            break;
        }
    }
    return {code.message(), "Save again, or save in another folder."};
}

// Whether a failing path is the destination: the file, its part file, the folder it goes into, or (a folder being
// written) anything in it; any other path is something the save reads, such as a stack it copies.
bool IsDestination(const fs::path& failing, const fs::path& destination) {
    if (failing.empty() || destination.empty()) {
        return true;
    }
    const fs::path file = failing.lexically_normal();
    const fs::path target = destination.lexically_normal();
    if (file == target || file == PartPathOf(target) || file == target.parent_path()) {
        return true;
    }
    const fs::path inside = file.lexically_relative(target);
    return !inside.empty() && *inside.begin() != "..";
}

} // namespace

SaveFailure::SaveFailure(std::string_view what, const fs::path& destination, const std::exception& cause)
    : SaveFailure(what, destination.filename().string(), destination, cause) {}

SaveFailure::SaveFailure(std::string_view what, std::string_view name, const fs::path& destination,
                         const std::exception& cause)
    : std::runtime_error(Sentence(what, name, destination, cause)) {}

std::string SaveFailure::Sentence(std::string_view what, std::string_view name, const fs::path& destination,
                                  const std::exception& cause) {
    if (dynamic_cast<const SaveFailure*>(&cause) != nullptr) {
        return cause.what();
    }
    const std::string named = EchoedText(name, MostNameCharacters);
    if (const auto* fileError = dynamic_cast<const fs::filesystem_error*>(&cause);
        fileError != nullptr && !IsDestination(fileError->path1(), destination)) {
        // A file the save reads failed, not the place it writes to.
        return fmt::format("Could not save {} {}: {} could not be read ({}). Check that it is still there, then "
                           "save again.",
                           what, named, EchoedText(fileError->path1().filename().string(), MostNameCharacters),
                           fileError->code().message());
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&cause)) {
        // The library's text names the part file in its own wording; only the reason is taken from it.
        const Advice advice = AdviceFor(system->code());
        return fmt::format("Could not save {} {}: {}. {}", what, named, advice.Why, advice.Todo);
    }
    // The writers' own refusals are sentences for the user already; most name the file.
    const std::string_view message = cause.what();
    const std::string text = message.find(named) != std::string_view::npos
                                 ? fmt::format("Could not save {}: {}", what, message)
                                 : fmt::format("Could not save {} {}: {}", what, named, message);
    return EchoedText(text, MostMessageCharacters);
}

} // namespace halvorn
