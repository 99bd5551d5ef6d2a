#pragma once

#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace halvorn::app {

// The stacks a project keeps: copied into its folder "inputs", each under its own name, and stored as paths
// relative to the project folder.
class ProjectInputs {
public:
    using Reporter = std::function<void(const std::string&)>;

    // Copies the inputs (full paths, in order, each once) into the folder's "inputs" and hands back the stored
    // relative paths. A stack already inside the project is kept where it is; a missing one is left out. A file of
    // the same name already there counts as the copy only when its content is equal (length and SHA-256), else
    // the copy takes the next free "<stem>_2<ext>", "_3"... Each copy goes through "<target>.part" and a rename,
    // so no file of the project is ever replaced. Reports "Copying the stacks into the project (1 of 2): a.fits…"
    // before each copy; throws Cancelled when the token asks, between stacks and within a copy.
    static std::vector<std::string> Copy(const std::filesystem::path& folder, const std::vector<std::string>& inputs,
                                         const Reporter& report, const std::stop_token& stop);

    // Whether two files have the same length and the same SHA-256.
    static bool SameContent(const std::filesystem::path& a, const std::filesystem::path& b);
};

} // namespace halvorn::app
