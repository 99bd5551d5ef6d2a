#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace halvorn::app {

// The stack files an edited picture is made from, and their copies into a folder of the user's choice.
class StackCopies {
public:
    // The inputs as full paths, each once under the one path comparer (exact here), in their order.
    static std::vector<std::filesystem::path> Distinct(const std::vector<std::string>& inputs);

    // "Save the stack it is made from…", "Save the 3 panels it is made from…" (panels for a mosaic).
    static std::string Caption(std::size_t count, bool mosaic);

    // The first of name, stem_2.ext, stem_3.ext, … that no file in the folder has.
    static std::filesystem::path FreeName(const std::filesystem::path& folder, const std::filesystem::path& name);

    // The file is that folder's own file of its name.
    static bool AlreadyIn(const std::filesystem::path& source, const std::filesystem::path& folder);

    // Copies the file into the folder under a free name through "<target>.part" and a move that never replaces a
    // file (a name taken meanwhile moves on to the next free one); the path it got. The ".part" never stays.
    static std::filesystem::path CopyInto(const std::filesystem::path& source, const std::filesystem::path& folder);
};

} // namespace halvorn::app
