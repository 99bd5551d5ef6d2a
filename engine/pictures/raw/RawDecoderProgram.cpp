#include "pictures/raw/RawDecoderProgram.h"

#include "common/ReaderErrors.h"

#include <system_error>

namespace halvorn {

namespace {

// Set by the build: the decoder this build tree makes, or empty in a build without LibRaw (which makes none).
constexpr std::string_view BuiltDecoder = HALVORN_RAW_DECODER_BUILT;

bool IsProgram(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

std::filesystem::path RawDecoderProgram::Find() {
    std::error_code error;
    const auto running = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto beside = running.parent_path() / FileName;
    if (!error && IsProgram(beside)) {
        return beside;
    }
    if (IsProgram(BuiltDecoder)) {
        return BuiltDecoder;
    }
    throw NotSupportedException("RAW files cannot be read: Veldrin's RAW decoder (" + std::string(FileName) +
                                ") is missing from " +
                                (error ? std::string("the program's folder") : running.parent_path().string()) + ".");
}

} // namespace halvorn
