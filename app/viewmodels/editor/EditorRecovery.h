#pragma once

#include "pictures/FitsWriter.h"
#include "stores/projects/ProjectData.h"
#include "viewmodels/editor/EditorSource.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn {
class EditLayer;
}

namespace halvorn::app {

// The recovery project of an editor that holds unsaved work: its layers and description (the steps' history,
// looks, frame and the stacks it is made from) written into a folder of the program's own at a calm moment after
// edits, so that a crash or a kill loses nothing; removed when the editor closes cleanly. The next start finds
// what a crash left and offers to restore it or discard it. Writes happen off the UI thread; one write at a time.
class EditorRecovery {
public:
    explicit EditorRecovery(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& Folder() const { return m_folder; }

    // Writes the picture (and stars) layers and the description over what was there, each file through its part
    // file, the description last, so that the folder always holds one whole recovery. Writes nothing once Close was
    // called. Throws the file system's errors.
    // `serial` orders the calls, which come from the pool's threads: one older than the last taken does nothing.
    void Write(std::uint64_t serial, const ProjectData& data, const EditLayer& picture, const EditLayer* stars,
               const FitsWriter::Cards* wcs);
    // Removes the folder: there is no unsaved work to keep. A later Write writes it again.
    void Clear(std::uint64_t serial) noexcept;
    // Removes the folder for good: the editor closed cleanly; later writes write nothing.
    void Close() noexcept;

    // The folder of an editor's recovery project: "recovery/<editor>" in the program's local data folder.
    static std::filesystem::path DefaultFolder(std::string_view editor);

    // What a crash left in the folder, for the offer at the next start; none when it holds no whole recovery.
    struct Left {
        std::string Title;
        std::size_t Steps = 0;
        ProjectDate Saved{};
    };
    static std::optional<Left> Find(const std::filesystem::path& folder);
    // The recovery as the editor opens it: the picture with its history, as new unsaved work (not a project); the
    // stacks it was made from are kept where they still are. Throws as ProjectOpener does.
    static EditorSource Restore(const std::filesystem::path& folder, const std::string& temporaryDirectory);
    static void Discard(const std::filesystem::path& folder) noexcept;

private:
    std::filesystem::path m_folder;
    std::mutex m_lock;
    std::uint64_t m_taken = 0;
    bool m_closed = false;
};

} // namespace halvorn::app
