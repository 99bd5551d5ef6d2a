#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// A "mimeapps.list" file of the desktop: which desktop entry opens each mime type. Edits touch only the lines that
// name the given mime type or desktop entry; every other line, comment and blank line stays as it was.
class MimeAppsList {
public:
    static constexpr std::string_view DefaultsSection = "[Default Applications]";
    static constexpr std::string_view AddedSection = "[Added Associations]";

    // The file's lines; a missing file reads as an empty list. Throws the file system's error when it cannot be
    // read.
    static MimeAppsList Read(const std::filesystem::path& path);

    // The desktop entry named first for the mime type under "[Default Applications]", or none.
    std::optional<std::string> Default(std::string_view mimeType) const;

    // Puts the desktop entry first for the mime type under "[Default Applications]", keeping the others after it;
    // the section is added at the end when missing.
    void SetDefault(std::string_view mimeType, std::string_view desktopId);

    // Takes the desktop entry out of every list of "[Default Applications]" and "[Added Associations]"; a line
    // left without entries goes.
    void Remove(std::string_view desktopId);

    // True when an edit changed a line.
    bool Changed() const { return m_changed; }

    // Writes the lines through "<path>.part" (the target of a symbolic link is what gets replaced).
    void Write(const std::filesystem::path& path) const;

    // "mimeapps.list" of the user's configuration folder, and the desktop-specific lists read before it
    // ("<desktop>-mimeapps.list" for each name in XDG_CURRENT_DESKTOP, in lower case).
    static std::filesystem::path UserFile();
    static std::vector<std::filesystem::path> UserFilesInReadOrder();

private:
    std::vector<std::string> m_lines;
    bool m_endsWithNewline = true;
    bool m_changed = false;
};

} // namespace halvorn::app
