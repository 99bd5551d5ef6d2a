/*
 * Builds the text of both desktop entries and the path of their folder, without writing anything
 * itself. FitsViewer and LinkHandler pass their own lines, field code and mime types to Entry,
 * which adds the shared keys. ExecArgument escapes but does not reject, so CheckExecutable has to
 * run before a path is put into an entry, as FileAssociation::Register does.
 */
#include "stores/DesktopEntry.h"

#include "stores/XdgFolders.h"

#include <stdexcept>

namespace halvorn::app {

namespace {

// `extraLines` is inserted as it is, so its last line must bring its own line break or Exec would
// run on behind it.
std::string Entry(const std::filesystem::path& executable, std::string_view extraLines, std::string_view fieldCode,
                  std::string_view mimeTypes) {
    std::string text = "[Desktop Entry]\nType=Application\nName=Veldrin\n";
    text += extraLines;
    text += "Exec=" + DesktopEntry::ExecArgument(executable.string()) + " " + std::string(fieldCode) + "\n";
    text += "Terminal=false\n";
    text += "MimeType=" + std::string(mimeTypes) + "\n";
    return text;
}

} // namespace

std::string DesktopEntry::ExecArgument(std::string_view argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$') {
            quoted += "\\\\"; // the quoting rule's backslash, itself escaped by the string rule
            quoted += c;
        } else if (c == '\\') {
            // One backslash becomes four: the quoting rule makes it two, and the string rule
            // doubles each of those.
            quoted += "\\\\\\\\";
        } else if (c == '%') {
            quoted += "%%";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void DesktopEntry::CheckExecutable(const std::filesystem::path& executable) {
    if (!executable.is_absolute()) {
        throw std::invalid_argument("The program's path " + executable.string() + " is not a full path.");
    }
    // Unsigned, because the bytes of a UTF-8 name from 0x80 up could be negative as plain char and
    // would then count as control characters.
    for (const unsigned char c : executable.string()) {
        if (c < 0x20 || c == 0x7f) {
            throw std::invalid_argument("The program's path holds a control character, which a desktop entry "
                                        "cannot launch.");
        }
    }
}

std::string DesktopEntry::FitsViewer(const std::filesystem::path& executable) {
    std::string mimeTypes;
    for (const auto type : FitsMimeTypes) {
        // The semicolon ends each type, the last one included:
        // "application/fits;image/fits;image/x-fits;".
        mimeTypes += std::string(type) + ";";
    }
    return Entry(executable,
                 "GenericName=FITS image viewer\n"
                 "Comment=View FITS images, step through the folder and stack them\n"
                 "Categories=Graphics;Viewer;Science;Astronomy;\n",
                 "%F", mimeTypes);
}

std::string DesktopEntry::LinkHandler(const std::filesystem::path& executable) {
    // %u stands for a single link, where the viewer's %F takes a list of files.
    return Entry(executable, "NoDisplay=true\n", "%u", std::string(LinkMimeType) + ";");
}

std::filesystem::path DesktopEntry::ApplicationsFolder() {
    const auto dataHome = XdgFolders::DataHome();
    // An unknown data folder stays an empty path, which callers can test for, and does not become
    // the relative path "applications".
    return dataHome.empty() ? std::filesystem::path() : dataHome / "applications";
}

} // namespace halvorn::app
