#include "install/ZstdStream.h"

#include "common/ReaderErrors.h"
#include "install/InstallCancelledException.h"
#include "install/PosixFile.h"

#include <fmt/format.h>
#include <zstd.h>

#include <memory>
#include <vector>

namespace halvorn {

namespace {

struct StreamDeleter {
    void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};

} // namespace

void ZstdStream::Decode(PosixFile& input, const Receive& output, std::stop_token stop, const ReportRead& read) {
    const std::unique_ptr<ZSTD_DStream, StreamDeleter> stream(ZSTD_createDStream());
    if (!stream || ZSTD_isError(ZSTD_initDStream(stream.get()))) {
        throw std::bad_alloc();
    }
    std::vector<std::byte> in(PieceBytes);
    std::vector<std::byte> out(PieceBytes);
    std::int64_t totalRead = 0;
    // What the last call said it still needs: 0 exactly when the data so far ends on a frame's end.
    size_t needed = 0;
    for (;;) {
        if (stop.stop_requested()) {
            throw InstallCancelledException();
        }
        const size_t count = input.Read(in);
        if (count == 0) {
            break;
        }
        totalRead += static_cast<std::int64_t>(count);
        ZSTD_inBuffer source{in.data(), count, 0};
        // Drain the output as long as the input is not used up or the decoder may still hold output back.
        for (;;) {
            ZSTD_outBuffer target{out.data(), out.size(), 0};
            needed = ZSTD_decompressStream(stream.get(), &target, &source);
            if (ZSTD_isError(needed)) {
                throw InvalidDataException(
                    fmt::format("The compressed star database is damaged ({}).", ZSTD_getErrorName(needed)));
            }
            if (target.pos > 0) {
                output(std::span<const std::byte>(out.data(), target.pos));
            }
            if (stop.stop_requested()) {
                throw InstallCancelledException();
            }
            if (source.pos == source.size && target.pos < target.size) {
                break;
            }
        }
        if (read) {
            read(totalRead);
        }
    }
    if (needed != 0) {
        throw InvalidDataException("The compressed star database ends inside a frame.");
    }
}

} // namespace halvorn
