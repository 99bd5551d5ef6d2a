#pragma once

#include "pictures/FitsImage.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string_view>

namespace halvorn {

struct RawFrameInfo;

// How camera RAW files are decoded: by the RAW decoder program in a process of its own for each file, so that a
// file which crashes or hangs the decoding library fails alone and the program goes on.
struct RawReaderOptions {
    // The decoder program; empty for Veldrin's own, found by RawDecoderProgram::Find.
    std::filesystem::path Decoder;
    // A decode is stopped after this long plus one second for every 10 MB of the file (a slow disk, a large
    // sensor), and the file fails as not decoded in time. A healthy decode takes well under a second.
    std::chrono::milliseconds TimeLimit{std::chrono::seconds(30)};
    // A stop request kills a running decode at once; the load then fails with RawDecodeStopped.
    std::stop_token Stop;
};

// Camera RAW files as frames. The undemosaiced 2x2 Bayer mosaic of the visible sensor area is returned shaped like
// a 2-D Bayer FITS frame: the full mosaic in Raw (raw sensor numbers, bottom row first), its 2x2 binning in Data,
// and a FITS-style header made from the file's metadata and its name (keys compared exactly). The library that
// decodes RAW files may be missing from a build; every load then fails as not supported, saying so.
class RawReader {
public:
    // The file extensions read as camera RAW, lower case.
    static constexpr std::array<std::string_view, 6> Extensions{".cr2", ".cr3", ".nef", ".nrw", ".pef", ".dng"};

    // True when the path's extension, ignoring case, is a camera RAW extension.
    static bool IsRaw(const std::filesystem::path& path);

    // The frame; with `pixels` false only its header and sizes (empty Data, no Raw), without decoding pixels. The
    // file is decoded by the decoder program (RawDecoderProcess gives the failures of a decoder that crashes,
    // hangs or answers nonsense).
    static FitsImage Load(const std::filesystem::path& path, bool pixels, const RawReaderOptions& options = {});

    // The frame of a decoded file: its metadata and its mosaic as LibRawNative::Decode stores it (header-only when
    // the mosaic is empty).
    static FitsImage FromMosaic(const RawFrameInfo& info, std::span<const std::uint16_t> mosaic,
                                const std::filesystem::path& path);

    // The binned pixel count of a header-only load; 0 when the file cannot be read. Never fails.
    static std::int64_t PeekPixelCount(const std::filesystem::path& path,
                                       const RawReaderOptions& options = {}) noexcept;
};

} // namespace halvorn
