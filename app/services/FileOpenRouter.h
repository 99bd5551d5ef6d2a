#pragma once

#include "workflow/FrameFiles.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace halvorn::app {

// Brings files and folders to open (from the command line, from a later start of the program, from drops on the window) to
// the one handler that opens them, queueing them until that handler subscribes: files can arrive before the main
// window exists.
class FileOpenRouter {
public:
    using Files = std::vector<std::filesystem::path>;
    using Handler = std::function<void(const Files& files)>;

    // `frameFiles` decides which files are frames (camera RAW included or not, as the program started).
    explicit FileOpenRouter(const FrameFiles& frameFiles) : m_frameFiles(frameFiles) {}

    // The openable files the texts name, as full paths, each once, in order: frames, TIFF files and ordinary
    // pictures that exist, and folders (opened by scanning them). Blank texts, options (a leading "-") and sign-in
    // links are never files; a "file://" URI stands for its local path.
    Files FilesIn(const std::vector<std::string>& texts) const;

    // Delivers the files on the calling thread, or queues them while no handler is subscribed. An empty list does
    // nothing.
    void Dispatch(const Files& files);

    // Makes the handler the subscribed one and hands it everything queued, as one list without repeats.
    void Subscribe(Handler handler);

private:
    FrameFiles m_frameFiles;
    std::mutex m_lock;
    Handler m_handler;
    std::optional<Files> m_queued;
};

} // namespace halvorn::app
