/*
 * Reads small files within a size limit, strips a byte-order mark, narrows files and folders to
 * their owner, and tests text for blankness.
 */
#include "sync/SyncFiles.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace halvorn::app {

namespace {

constexpr std::uintmax_t LargestFile = 1 << 20;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::error_code error;
    // The error-code overload makes a missing or unreachable path answer false instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const auto size = std::filesystem::file_size(path, error);
    // The limit is inclusive: a file of exactly 1048576 bytes is still read.
    if (error || size > LargestFile) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return std::nullopt;
    }
    return text;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(ByteOrderMark)) {
        text.remove_prefix(ByteOrderMark.size());
    }
    return text;
}

void EnsurePrivateFolder(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    // An existing folder keeps its mode in the call above, so the mode is set in either case.
    // Parents created on the way are not narrowed.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
}

void KeepPrivate(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status looks at the link itself, so a link or a missing file ends here, with the
    // folder untouched too.
    if (fs::symlink_status(file, error).type() != fs::file_type::regular) {
        return;
    }
    constexpr fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // Mode 0644 has 0044 beyond the owner's bits and becomes 0600; 0400 has none and stays.
    if ((fs::status(file, error).permissions() & ~ownerOnly) != fs::perms::none) {
        fs::permissions(file, ownerOnly, fs::perm_options::replace | fs::perm_options::nofollow, error);
    }
    if ((fs::status(file.parent_path(), error).permissions() & ~fs::perms::owner_all) != fs::perms::none) {
        fs::permissions(file.parent_path(), fs::perms::owner_all, fs::perm_options::replace, error);
    }
}

bool IsBlankText(const WireText& text) {
    // Empty text passes because all_of is true for no elements. The unsigned parameter matters:
    // isspace is undefined for negative values.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace halvorn::app
