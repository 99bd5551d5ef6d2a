#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn::app {

// The desktop entries through which the desktop starts the program: one offers it for FITS files, the other
// (hidden from menus) takes the program's sign-in links. Their Exec lines launch exactly the program's path,
// whatever blanks, quotes, "$", backticks, backslashes or "%" it holds.
class DesktopEntry {
public:
    // The desktop file names (desktop file ids) of the two entries.
    static constexpr std::string_view FitsViewerId = "Veldrin.FitsImage.desktop";
    static constexpr std::string_view LinkHandlerId = "Veldrin.Orbisk.desktop";

    // The mime types the FITS entry opens, in the order its MimeType line lists them.
    static constexpr std::string_view FitsMimeTypes[] = {"application/fits", "image/fits", "image/x-fits"};
    static constexpr std::string_view LinkMimeType = "x-scheme-handler/orbisk";

    // The content of each entry for the program at `executable` (an absolute path).
    static std::string FitsViewer(const std::filesystem::path& executable);
    static std::string LinkHandler(const std::filesystem::path& executable);

    // One argument of an Exec line as it is written into the file: in double quotes, with the quoting rule's
    // backslash before '"', '`', '$' and '\', then the string rule's doubling of every backslash, and every '%'
    // doubled so that it is not read as a field code.
    static std::string ExecArgument(std::string_view argument);

    // Throws a finished sentence when the path cannot be written into an Exec line: not absolute, or holding a
    // control character such as a line break.
    static void CheckExecutable(const std::filesystem::path& executable);

    // "applications" in the user's data folder, where the entries are written.
    static std::filesystem::path ApplicationsFolder();
};

} // namespace halvorn::app
