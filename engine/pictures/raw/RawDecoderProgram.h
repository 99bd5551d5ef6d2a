#pragma once

#include <filesystem>
#include <string_view>

namespace halvorn {

// Where Veldrin's RAW decoder program is. Camera RAW files are decoded in a process of their own by this program,
// so that a file which crashes or hangs the decoding library costs that file alone.
class RawDecoderProgram {
public:
    static constexpr std::string_view FileName = "halvorn-rawdecode";
    // Its command line: the program, one of the two modes, the file. It answers on its standard output
    // (RawDecoderAnswer) and returns 0 whenever it could give an answer, the file's refusal included.
    static constexpr std::string_view PixelsMode = "pixels"; // metadata and mosaic
    static constexpr std::string_view HeaderMode = "header"; // metadata only

    // The decoder: beside the running program (where an installed Veldrin carries it), else the one this build
    // tree made (the tests, tools and benchmarks run from their own folders of the tree). Not supported, naming
    // the folder looked in, when neither exists.
    static std::filesystem::path Find();
};

} // namespace halvorn
