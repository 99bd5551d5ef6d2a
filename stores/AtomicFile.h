#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn {
class PartFile;
}

namespace halvorn::app {

// Replaces a file as a whole: the content goes to "<path>.part", is flushed to the disk, and the part file is
// renamed over the path. A reader (or the next start after a crash or a kill) sees the old file or the new one,
// never half of either.
class AtomicFile {
public:
    // Writes the bytes as the file's whole content. A file the user made read-only is not replaced. Throws
    // std::system_error naming the path when any step fails; the part file is then removed and the old file stays.
    static void Write(const std::filesystem::path& path, std::string_view content);

    // The same for a file only the user may read or write (mode 0600 from the moment the part file exists): a
    // stale part file is removed first, so no earlier file's wider mode or another owner's link is reused.
    static void WritePrivate(const std::filesystem::path& path, std::string_view content);

    // Writes the bytes as the whole content of the part file of `part` (created or truncated, flushed to disk)
    // and leaves its commit to the caller, whose own part file is then the only one. Throws as Write.
    static void WritePart(const PartFile& part, std::string_view content);

private:
    static void WriteContent(const PartFile& part, std::string_view content, bool privateFile);
    static void WriteWithMode(const std::filesystem::path& path, std::string_view content, bool privateFile);
};

} // namespace halvorn::app
