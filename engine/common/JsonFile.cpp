/*
 * Reads a whole settings file under a size limit and, for JSON, parses it. ReadSettingsFile opens
 * first and then judges the open descriptor: its kind, its stated size, and the bytes that really
 * arrive. ReadJsonFile passes that text to ParseJsonText. The caller's word for the file, `what`,
 * goes into each message thrown here.
 */
#include "common/JsonFile.h"

#include "common/EchoedText.h"
#include "common/FileDescriptor.h"
#include "common/JsonText.h"
#include "common/OperationErrors.h"

#include <fmt/format.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace halvorn {

namespace {

constexpr std::uintmax_t BytesPerMebibyte = 1024 * 1024;
constexpr std::size_t ReadPiece = 64 * 1024;

} // namespace

std::string ReadSettingsFile(const std::filesystem::path& path, std::string_view what, std::uintmax_t mostBytes) {
    const std::string shown = EchoedPath(path);
    // Opened without waiting, so that a FIFO named here is refused below instead of waiting for a writer; the
    // checks are made on the opened file, which no rename can swap afterwards.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Value() < 0) {
        // Saved at once, because later calls may overwrite errno.
        const int error = errno;
        std::error_code ignored;
        if (error == ENOENT) {
            throw std::runtime_error(fmt::format("The {} {} does not exist.", what, shown));
        }
        // Opening a folder for reading normally succeeds and is caught after fstat; this covers a
        // folder that could not be opened. The error_code form does not throw, so a failed look-up
        // falls through to the general message.
        if (std::filesystem::is_directory(path, ignored)) {
            throw std::runtime_error(fmt::format("The {} {} is a folder, not a file.", what, shown));
        }
        throw std::runtime_error(fmt::format("Could not read the {} {}.", what, shown));
    }
    struct stat status {};
    if (::fstat(file.Value(), &status) != 0) {
        throw std::runtime_error(fmt::format("Could not read the {} {}.", what, shown));
    }
    if (S_ISDIR(status.st_mode)) {
        throw std::runtime_error(fmt::format("The {} {} is a folder, not a file.", what, shown));
    }
    // Devices, FIFOs and sockets end here: their stated size says nothing about how much a read
    // would deliver.
    if (!S_ISREG(status.st_mode)) {
        throw std::runtime_error(fmt::format("The {} {} is not a regular file.", what, shown));
    }
    const auto tooLarge = [&] {
        return InvalidData(fmt::format("The {} {} is larger than {} MiB, too large for a {}.", what, shown,
                                       mostBytes / BytesPerMebibyte, what));
    };
    if (static_cast<std::uintmax_t>(status.st_size) > mostBytes) {
        throw tooLarge();
    }
    // The length is taken again from the reads: a file that grows meanwhile is still held to the limit.
    std::string text;
    // Comes after the size check, so the memory reserved never exceeds the limit.
    text.reserve(static_cast<std::size_t>(status.st_size));
    char piece[ReadPiece];
    for (;;) {
        const ssize_t read = ::read(file.Value(), piece, sizeof piece);
        // A signal interrupted the read before any byte arrived; nothing is lost and the read is
        // repeated.
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            throw std::runtime_error(fmt::format("Could not read the {} {}.", what, shown));
        }
        if (read == 0) {
            break;
        }
        // Checked before appending, so the text never grows past mostBytes; a file of exactly that
        // size is accepted.
        if (text.size() + static_cast<std::size_t>(read) > mostBytes) {
            throw tooLarge();
        }
        text.append(piece, static_cast<std::size_t>(read));
    }
    return text;
}

nlohmann::ordered_json ReadJsonFile(const std::filesystem::path& path, std::string_view what,
                                    std::uintmax_t mostBytes) {
    const std::string text = ReadSettingsFile(path, what, mostBytes);
    const std::string subject = fmt::format("The {} {}", what, EchoedPath(path));
    // Only the parsing stands inside the try. The messages of ReadSettingsFile already end in a
    // full stop, and its InvalidData for a file that is too large would otherwise gain a second
    // one.
    try {
        return ParseJsonText(text, subject);
    } catch (const InvalidData& error) {
        throw InvalidData(std::string(error.what()) + ".");
    }
}

} // namespace halvorn
