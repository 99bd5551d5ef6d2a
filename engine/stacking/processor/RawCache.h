#pragma once

#include "common/ScratchOwner.h"
#include "pictures/FitsHeader.h"
#include "pictures/FitsImage.h"
#include "stacking/FrameStacker.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvorn::processor {

// The decoded mosaics of a stack's camera RAW frames, kept from the first pass for the second so that no RAW file
// is decoded twice. Each frame is one "<index>.raw16" file (little-endian: int32 width, int32 sample count, then
// the samples as uint16) in a folder "Halvorn-stack-<pid>-<12 hex digits>" under the temporary folder, made on the
// first write and removed by Dispose (or when the cache dies, so a stack that fails leaves nothing behind). The
// folder is locked by its process (ScratchOwner): the scratch of a stack that was killed is removed when the next
// cache is made. A temporary folder that is missing, full or read-only leaves the frames uncached.
class RawCache {
public:
    // The free space, in bytes, of the drive that holds a folder.
    using FreeSpace = std::function<std::uintmax_t(const std::filesystem::path& folder)>;

    // A frame read back: the picture carries only the mosaic (and the header given), sized as the RAW reader sizes
    // it: half the mosaic's width and height.
    struct ReadBack {
        FitsImage Image;
        int Width = 0;
        int Height = 0;
        bool Mosaic = true;
    };

    // A cache when any path is a camera RAW file, else none. `freeSpace` defaults to asking the file system.
    static std::unique_ptr<RawCache> For(std::span<const std::string> paths, FreeSpace freeSpace = {});

    explicit RawCache(FreeSpace freeSpace = {});
    ~RawCache();
    RawCache(const RawCache&) = delete;
    RawCache& operator=(const RawCache&) = delete;

    // Writes the frame's mosaic (samples truncated to 0 ... 65535, NaN as 0) and gives the file's path; none for a
    // picture without a mosaic, after disposal, when the drive has less than 8 bytes free per sample, or when the
    // file system fails. Writing never throws for the file system: the frame is then decoded again.
    std::optional<std::filesystem::path> Write(int frameIndex, const FitsImage& picture);

    // Reads a cache file back into a pooled buffer. A damaged or short file fails with InvalidDataException, a
    // missing one with the file system's error.
    static ReadBack Read(const std::filesystem::path& path, const FitsHeader& header);

    // Removes the folder with its files; later writes give none. Failures to delete are ignored.
    void Dispose();

    // Empty when the temporary folder cannot be used at all.
    const std::filesystem::path& Folder() const { return m_folder; }

    // The beginning of every cache folder's name.
    static constexpr std::string_view FolderPrefix = "Halvorn-stack-";

private:
    std::mutex m_lock;
    std::filesystem::path m_folder;
    std::unique_ptr<ScratchOwner> m_owner; // from the first write on
    FreeSpace m_freeSpace;
    bool m_disposed = false;
};

} // namespace halvorn::processor
