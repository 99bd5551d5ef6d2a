#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn {

// Where Veldrin's RAW decoder program is. Camera RAW files are decoded in a process of their own by this program,
// so that a file which crashes or hangs the decoding library costs that file alone.
class RawDecoderProgram {
public:
    static constexpr std::string_view FileName = "halvorn-rawdecode";
    // Its command line: the program, one of the two modes, the file, and the reader's process id (the decoder
    // dies with that process, and ends at once when it is no longer its parent). It answers on its standard output
    // (RawDecoderAnswer) and returns 0 whenever it could give an answer, the file's refusal included.
    static constexpr std::string_view PixelsMode = "pixels"; // metadata and mosaic
    static constexpr std::string_view HeaderMode = "header"; // metadata only
    // In pixels mode, the mosaic goes into the file open on this descriptor (an anonymous memory file the reader
    // made): Width x Height 16-bit raw numbers, as LibRawNative::Decode stores them, and nothing else. Handing it
    // over in memory spares the copies and the turn-taking of a pipe.
    static constexpr int MosaicDescriptor = 3;

    // The decoder: beside the running program (where an installed Veldrin carries it), else the one this build
    // tree made (the tests, tools and benchmarks run from their own folders of the tree). Not supported, naming
    // the folder looked in, when neither exists.
    static std::filesystem::path Find();
};

} // namespace halvorn
