/*
 * Puts file times and the clock on one scale of 100-nanosecond ticks, so that MTime and NowTicks
 * can be compared directly.
 */
#include "stores/FileIdentity.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <chrono>

namespace halvorn::app {

namespace {

// Ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;
constexpr std::int64_t TicksPerSecond = 10'000'000;

} // namespace

std::optional<FileIdentity> FileIdentity::Of(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file yields its target's size and time,
    // while a folder yields none.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // The division drops what is below one tick: 1 second and 250 nanoseconds after the Unix epoch
    // add 10,000,002 ticks.
    return FileIdentity{
        .Size = static_cast<std::int64_t>(info.st_size),
        .MTime = UnixEpochTicks + static_cast<std::int64_t>(info.st_mtim.tv_sec) * TicksPerSecond +
                 static_cast<std::int64_t>(info.st_mtim.tv_nsec) / 100,
    };
}

std::int64_t FileIdentity::NowTicks() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return UnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100;
}

std::string FileIdentity::ToString() const {
    return fmt::format("FileIdentity {{ Size = {}, MTime = {} }}", Size, MTime);
}

} // namespace halvorn::app
