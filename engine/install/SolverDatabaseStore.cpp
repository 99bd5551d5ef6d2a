/*
 * Installs a star database into the store's folder, from a download announced by a listing or from
 * a local file, and reads the installed version back. Both ways write a part file first and end in
 * Commit, which verifies that file and only then renames it into place. A download passes through
 * Download and Unpack, which hand over the compressed file on disk. A local Cleanup object removes
 * the temporary files on success, failure and cancellation alike. Install also translates web,
 * cancellation and disk-full errors into the installer's own exceptions.
 */
#include "install/SolverDatabaseStore.h"

#include "common/AsciiCase.h"
#include "common/EchoedText.h"
#include "common/HttpClient.h"
#include "common/ReaderErrors.h"
#include "install/InstallCancelledException.h"
#include "install/InstalledInfo.h"
#include "install/PosixFile.h"
#include "install/Sha256Digest.h"
#include "install/SolverDatabaseException.h"
#include "install/ZstdStream.h"
#include "solve/StarDatabase.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace halvorn {

namespace {

using Failure = SolverDatabaseFailure;

constexpr double DownloadShare = 0.7;  // of the progress of a download install
// Unpacking starts at 0.7 and ends at 0.7 + 0.3 * 0.9 = 0.97, the same point where a file copy
// ends; Commit accounts for the last 0.03.
constexpr double UnpackShare = 0.9;    // of what is left after the download, the rest being the checks
constexpr double FileCopyShare = 0.97; // of the progress of a file install
constexpr std::size_t MostVersionFileBytes = 64 * 1024;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// A version text is shown in the window and in messages: one short line of printable characters.
constexpr std::size_t MostVersionCharacters = 64;

bool IsBlank(const std::optional<std::string>& text) {
    return !text || std::all_of(text->begin(), text->end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view Blanks = " \t\n\r\f\v";
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // For " ab " the first kept character is at 1 and the last at 2, so 2 - 1 + 1 = 2 characters
    // remain.
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// True for valid UTF-8 without control characters and at most MostVersionCharacters long: exactly the texts
// that come out of the message cleaner unchanged.
bool IsUsableVersion(const std::optional<std::string>& version) {
    return !version || EchoedText(*version, MostVersionCharacters) == *version;
}

void CheckVersion(const std::optional<std::string>& version) {
    if (!IsUsableVersion(version)) {
        throw SolverDatabaseException(
            Failure::Damaged,
            fmt::format("The star database version text must be printable and at most {} characters long.",
                        MostVersionCharacters));
    }
}

// Both FetchManifest and Install call this, as Install may be given a listing from elsewhere.
// Later steps rely on it: they dereference Url and Sha256 without a test and divide by the sizes,
// which must therefore be at least 1.
void CheckListing(const SolverDatabaseManifest& listing) {
    if (IsBlank(listing.Url) || IsBlank(listing.Sha256)) {
        throw SolverDatabaseException(Failure::Damaged, "The star database listing is incomplete.");
    }
    CheckVersion(listing.Version);
    const auto plausible = [](std::int64_t bytes) { return bytes >= 1 && bytes <= SolverDatabaseStore::MostBytes; };
    if (!plausible(listing.CompressedBytes) || !plausible(listing.Bytes)) {
        throw SolverDatabaseException(Failure::BadSize, "The star database listing has an implausible size.");
    }
}

void Report(const SolverDatabaseStore::ReportProgress& progress, double fraction) {
    // An empty callback is allowed; InstallFromFile gives one to LimitedCopy.
    if (progress) {
        progress(fraction);
    }
}

// Writes pieces to a file and stops as soon as they add up to more than a limit: a runaway download or a
// decompression bomb fails before it fills the disk.
class LimitedCopy {
public:
    LimitedCopy(PosixFile& output, std::int64_t limit, SolverDatabaseStore::ReportProgress progress, double start)
        : m_output(output), m_limit(limit), m_progress(std::move(progress)), m_start(start) {}

    void Add(std::span<const std::byte> piece) {
        // Counted before writing, so nothing of a piece that crosses the limit reaches the file. A
        // total equal to the limit is still accepted.
        m_total += static_cast<std::int64_t>(piece.size());
        if (m_total > m_limit) {
            throw SolverDatabaseException(Failure::BadSize, "The star database is larger than announced.");
        }
        m_output.Write(piece);
        // With a start of 0.7 and 500 of 1000 bytes written, this reports 0.7 + 0.3 * 0.9 * 0.5 =
        // 0.835.
        Report(m_progress,
               m_start + (1 - m_start) * UnpackShare * static_cast<double>(m_total) / static_cast<double>(m_limit));
    }

    std::int64_t Total() const { return m_total; }

private:
    // Not owned: the file must outlive the copy, so both users declare the file first.
    PosixFile& m_output;
    std::int64_t m_limit;
    SolverDatabaseStore::ReportProgress m_progress;
    double m_start;
    std::int64_t m_total = 0;
};

// Deletes a file; a missing one is no error, and a file that cannot be deleted is left.
void TryDelete(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Makes the renames in a folder durable; a folder that cannot be flushed is left to the system.
void TrySyncFolder(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

// A file install reads a regular file only: a FIFO or a device could block the install or never end.
void CheckSource(const std::filesystem::path& source) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(source, error);
    // A missing file may set the error code as well, so it is tested before the general error to
    // get its own message.
    if (status.type() == std::filesystem::file_type::not_found) {
        throw SolverDatabaseException(Failure::Fetch,
                                      fmt::format("The star database file {} does not exist.", EchoedPath(source)));
    }
    if (error) {
        throw std::system_error(error, fmt::format("Could not read {}", EchoedPath(source)));
    }
    if (status.type() != std::filesystem::file_type::regular) {
        throw SolverDatabaseException(
            Failure::Fetch, fmt::format("The star database file {} is not a regular file.", EchoedPath(source)));
    }
}

bool EndsInZst(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    // Shorter names are ruled out first, since size() - 4 would wrap around to a huge offset.
    return name.size() >= 4 && EqualsIgnoringCase(std::string_view(name).substr(name.size() - 4), ".zst");
}

} // namespace

bool SolverDatabaseStore::IsDiskFull(const std::error_code& error) {
    // The values are errno numbers only in these two categories. EDQUOT makes a used-up quota
    // count as a full disk.
    return (error.category() == std::generic_category() || error.category() == std::system_category()) &&
           (error.value() == ENOSPC || error.value() == EDQUOT);
}

// A missing, oversized or malformed version file gives none, just as a recorded null does, so
// callers cannot tell these cases apart.
std::optional<std::string> SolverDatabaseStore::InstalledVersion() const {
    std::ifstream in(Path(VersionName), std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so a larger file shows itself without being read
    // whole: 65536 bytes pass, 65537 do not.
    std::string text(MostVersionFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // A file shorter than the buffer sets the stream's eof and fail bits, which is normal here;
    // only bad() points to a read error.
    if (in.bad() || text.size() > MostVersionFileBytes) {
        return std::nullopt;
    }
    if (text.starts_with(ByteOrderMark)) {
        text.erase(0, ByteOrderMark.size());
    }
    try {
        const std::optional<InstalledInfo> info = InstalledInfo::Parse(text);
        return info ? info->Version : std::nullopt;
    } catch (const InvalidDataException&) {
        return std::nullopt;
    }
}

SolverDatabaseManifest SolverDatabaseStore::FetchManifest(const HttpClient& client, std::string_view listingAddress,
                                                          std::stop_token stop) {
    if (!HttpClient::IsAllowedAddress(listingAddress)) {
        throw SolverDatabaseException(Failure::Fetch, "The star database address must use https.");
    }
    std::optional<SolverDatabaseManifest> listing;
    try {
        std::string body;
        client.Get(
            listingAddress,
            [&](std::span<const std::byte> piece) {
                // Checked before the append, so body never holds more than MostListingBytes.
                if (body.size() + piece.size() > MostListingBytes) {
                    throw HttpClient::Failure("The star database listing is larger than 1 MiB.");
                }
                body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
            },
            stop);
        listing = SolverDatabaseManifest::Parse(body);
    } catch (const InstallCancelledException&) {
        // InstallCancelledException is itself a Cancelled, so it needs this earlier handler to
        // pass unchanged; the next one would replace it with a new object.
        throw;
    } catch (const Cancelled&) {
        // The web client's own stop, told as the install's.
        throw InstallCancelledException();
    } catch (const HttpClient::Failure&) {
        throw SolverDatabaseException(Failure::Fetch, "Could not read the star database listing.",
                                      std::current_exception());
    } catch (const InvalidDataException&) {
        throw SolverDatabaseException(Failure::Fetch, "Could not read the star database listing.",
                                      std::current_exception());
    }
    if (!listing) {
        throw SolverDatabaseException(Failure::Damaged, "The star database listing is incomplete.");
    }
    CheckListing(*listing);
    return *listing;
}

void SolverDatabaseStore::Install(const HttpClient& client, std::string_view listingAddress,
                                  const SolverDatabaseManifest& listing, const ReportProgress& progress,
                                  std::stop_token stop) const {
    CheckListing(listing);
    std::filesystem::create_directories(m_folder);
    // Declared outside the try block, so it runs after Download and Unpack have closed their
    // files, whether Install returns or throws.
    struct Cleanup {
        const SolverDatabaseStore& Store;
        ~Cleanup() { Store.RemoveTemporaryFiles(); }
    } cleanup{*this};
    try {
        const std::string address = HttpClient::Resolve(listingAddress, *listing.Url);
        // Tested after resolving, because an absolute Url in the listing may name another scheme
        // or host than the listing's own address.
        if (!HttpClient::IsAllowedAddress(address)) {
            throw SolverDatabaseException(Failure::Fetch, "The star database address must use https.");
        }
        Download(client, address, listing, progress, stop);
        Unpack(listing, progress, stop);
        Commit(listing.Version);
        Report(progress, 1.0);
    } catch (const InstallCancelledException&) {
        throw;
    } catch (const Cancelled&) {
        throw InstallCancelledException();
    } catch (const HttpClient::Failure&) {
        throw SolverDatabaseException(Failure::Fetch, "The star database download failed.", std::current_exception());
    } catch (const std::system_error& error) {
        if (IsDiskFull(error.code())) {
            throw SolverDatabaseException(Failure::DiskFull, "There is not enough disk space for the star database.",
                                          std::current_exception());
        }
        throw;
    }
}

void SolverDatabaseStore::Download(const HttpClient& client, const std::string& address,
                                   const SolverDatabaseManifest& listing, const ReportProgress& progress,
                                   std::stop_token stop) const {
    PosixFile file = PosixFile::Create(Path(DownloadName));
    Sha256Digest digest;
    std::vector<std::byte> buffer;
    buffer.reserve(PieceBytes);
    std::int64_t total = 0;
    std::int64_t written = 0;
    // Digest and file get the same bytes in the same order, in full pieces except perhaps the
    // last. Progress follows the bytes written and reaches 0.7 when they equal CompressedBytes.
    const auto flush = [&] {
        digest.Add(buffer);
        file.Write(buffer);
        written += static_cast<std::int64_t>(buffer.size());
        buffer.clear();
        Report(progress, static_cast<double>(written) * DownloadShare / static_cast<double>(listing.CompressedBytes));
    };
    client.Get(
        address,
        [&](std::span<const std::byte> received) {
            // Counted as it arrives, so that an endless body stops within one received piece of the limit.
            total += static_cast<std::int64_t>(received.size());
            if (total > listing.CompressedBytes) {
                throw SolverDatabaseException(Failure::Damaged, "The star database download is larger than announced.");
            }
            // One received piece may fill the buffer several times. If PieceBytes were 10, with 7
            // bytes held and 25 received, the loop would take 3, 10, 10 and 2, flushing three
            // times and keeping 2 bytes for later.
            while (!received.empty()) {
                const size_t taken = std::min(received.size(), PieceBytes - buffer.size());
                buffer.insert(buffer.end(), received.begin(), received.begin() + static_cast<std::ptrdiff_t>(taken));
                received = received.subspan(taken);
                if (buffer.size() == PieceBytes) {
                    flush();
                }
            }
        },
        stop);
    // The last, partly filled buffer has reached neither the file nor the digest yet.
    if (!buffer.empty()) {
        flush();
    }
    // FinishHex gives bare lower-case digits, so the listing's text is brought to the same form
    // before the comparison.
    const std::string expected = ToAsciiLower(Trimmed(*listing.Sha256));
    if (total != listing.CompressedBytes || digest.FinishHex() != expected) {
        throw SolverDatabaseException(Failure::Damaged, "The star database download is damaged.");
    }
}

// Needs the complete compressed file that Download leaves under DownloadName. LimitedCopy stops
// output above listing.Bytes, and the test after decoding catches output that falls short, so only
// the exact size goes on to Commit.
void SolverDatabaseStore::Unpack(const SolverDatabaseManifest& listing, const ReportProgress& progress,
                                 std::stop_token stop) const {
    PosixFile input = PosixFile::OpenForReading(Path(DownloadName));
    PosixFile part = PosixFile::Create(Path(PartName));
    LimitedCopy copy(part, listing.Bytes, progress, DownloadShare);
    ZstdStream::Decode(
        input, [&](std::span<const std::byte> piece) { copy.Add(piece); }, stop);
    if (copy.Total() != listing.Bytes) {
        throw SolverDatabaseException(Failure::Damaged, "The star database unpacked to an unexpected size.");
    }
    part.SyncAndClose();
}

void SolverDatabaseStore::InstallFromFile(const std::filesystem::path& source,
                                          const std::optional<std::string>& version, const ReportProgress& progress,
                                          std::stop_token stop) const {
    CheckVersion(version);
    CheckSource(source);
    std::filesystem::create_directories(m_folder);
    struct Cleanup {
        const SolverDatabaseStore& Store;
        ~Cleanup() { Store.RemoveTemporaryFiles(); }
    } cleanup{*this};
    {
        PosixFile input = PosixFile::OpenForReading(source);
        PosixFile part = PosixFile::Create(Path(PartName));
        // At least 1, so that an empty source does not cause a division by zero.
        const double sourceBytes = static_cast<double>(std::max<std::int64_t>(input.Size(), 1));
        // No unpacked size is announced for a local file, so progress follows the bytes read from
        // the source, and copy gets an empty callback.
        const auto reportRead = [&](std::int64_t read) {
            // Capped because a source that grows during the copy can yield more than its first
            // size: 120 bytes read of 100 give 0.97, not 1.164.
            Report(progress, FileCopyShare * std::min(1.0, static_cast<double>(read) / sourceBytes));
        };
        // Plain or unpacked, no more than the size limit is written, so that a file that keeps growing cannot
        // fill the disk; Commit's checks then decide whether it is a database.
        LimitedCopy copy(part, MostBytes, {}, 0);
        if (EndsInZst(source)) {
            ZstdStream::Decode(
                input, [&](std::span<const std::byte> piece) { copy.Add(piece); }, stop, reportRead);
        } else {
            if (input.Size() > MostBytes) {
                throw SolverDatabaseException(Failure::BadSize, "The star database is larger than announced.");
            }
            std::vector<std::byte> buffer(PieceBytes);
            std::int64_t read = 0;
            while (const size_t count = input.Read(buffer)) {
                if (stop.stop_requested()) {
                    throw InstallCancelledException();
                }
                copy.Add(std::span(buffer).first(count));
                read += static_cast<std::int64_t>(count);
                reportRead(read);
            }
        }
        // Catches a stop requested after the last piece, or with an empty source, where the loop
        // body does not run. Commit takes no stop token, so this is the last chance to cancel.
        if (stop.stop_requested()) {
            throw InstallCancelledException();
        }
        // Flushed before Commit, so the data is on disk by the time a rename gives it the final
        // name.
        part.SyncAndClose();
    }
    Commit(version);
    Report(progress, 1.0);
}

void SolverDatabaseStore::Commit(const std::optional<std::string>& version) const {
    const std::filesystem::path part = Path(PartName);
    {
        // The enclosing block ends this method's hold on the opened database before the file is
        // renamed.
        std::shared_ptr<const StarDatabase> database;
        try {
            database = StarDatabase::Open(part);
        } catch (const InvalidDataException&) {
            throw SolverDatabaseException(Failure::Damaged, "The star database is not in a supported format.",
                                          std::current_exception());
        }
        if (!database->VerifyChecksum()) {
            throw SolverDatabaseException(Failure::Damaged, "The star database failed its integrity check.");
        }
    }
    // The new version text is ready before anything installed changes; the old text goes before the old
    // database does, so no moment pairs the new database with it.
    PosixFile versionFile = PosixFile::Create(Path(VersionPartName));
    const std::string text = InstalledInfo{.Version = version}.ToJson();
    versionFile.Write(std::as_bytes(std::span(text)));
    versionFile.SyncAndClose();
    // On a first install there is no old version file, and remove then just returns false. If the
    // process ends between here and the last rename, InstalledVersion gives none, whichever
    // database is in place.
    std::filesystem::remove(Path(VersionName));
    // On POSIX a rename replaces an existing file in one step, so opening the database by name
    // finds either the old one or the new one, not a half-written file.
    std::filesystem::rename(part, Path(DatabaseName));
    std::filesystem::rename(Path(VersionPartName), Path(VersionName));
    TrySyncFolder(m_folder);
}

// After a successful Commit both part files have been renamed away, so only a download is left to
// delete; TryDelete accepts the missing ones.
void SolverDatabaseStore::RemoveTemporaryFiles() const {
    TryDelete(Path(DownloadName));
    TryDelete(Path(PartName));
    TryDelete(Path(VersionPartName));
}

} // namespace halvorn
