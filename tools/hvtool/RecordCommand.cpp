#include "Commands.h"

#include "measure/FrameResult.h"
#include "pictures/ReadOnlyFile.h"

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

constexpr std::string_view Usage = "usage: hvtool record FILE.json";
// A stored record is a few kilobytes; anything far larger is not one, and is not read into memory.
constexpr std::int64_t LargestRecordBytes = 64 * 1024 * 1024;

std::string ReadText(const std::string& path) {
    const ReadOnlyFile file(path);
    if (file.Size() > LargestRecordBytes) {
        throw std::runtime_error(fmt::format("{} is too large to be a frame record ({} bytes)", path, file.Size()));
    }
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    const std::size_t read = file.ReadAt(0, std::as_writable_bytes(std::span(text.data(), text.size())));
    text.resize(read);
    return text;
}

} // namespace

// Reads a stored frame record and writes it back in its stored form, so a round trip can be checked from outside.
int RunRecord(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(Usage));
    }
    const auto record = FrameResult::FromJsonText(ReadText(args[0]));
    fmt::print("{}\n", record ? record->ToJsonText() : "null");
    return 0;
}

} // namespace halvorn::hvtool
