#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace halvorn {

// A save that failed, as the user reads it: what could not be saved and the file by its name, why in plain words
// (the disk is full, the folder may not be written to, a stack it copies is gone, ...) and what to do; never the
// library's own text nor the path of the part file the save was writing. Every save of a picture, a stack, a
// project or a settings file that reaches the user fails with this.
class SaveFailure : public std::runtime_error {
public:
    // `what` names the kind of thing saved ("the picture", "the project"); `destination` is the file or folder
    // written, named by its file name.
    SaveFailure(std::string_view what, const std::filesystem::path& destination, const std::exception& cause);
    // The same, named as the user named it (a project's name) rather than by the destination's file name.
    SaveFailure(std::string_view what, std::string_view name, const std::filesystem::path& destination,
                const std::exception& cause);

    // The sentence alone: "Could not save the picture m94.jpg: the disk is full. Free some space on it, or save on
    // another disk."
    static std::string Sentence(std::string_view what, std::string_view name,
                                const std::filesystem::path& destination, const std::exception& cause);
};

// Runs a save and turns a failure of the file system (a full disk, a folder that may not be written to) into a
// SaveFailure naming what was saved; other failures (a cancel, a refused format) pass unchanged.
template <typename Save>
decltype(auto) SaveExplained(std::string_view what, const std::filesystem::path& destination, Save&& save) {
    try {
        return save();
    } catch (const std::system_error& error) {
        throw SaveFailure(what, destination, error);
    }
}

} // namespace halvorn
