#pragma once

#include "install/SolverDatabaseManifest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>

namespace halvorn {

class HttpClient;

// Installs the plate solver's star database into one folder and says which version is installed. A download
// install reads a listing (SolverDatabaseManifest), fetches the Zstandard-compressed database it names, checks its
// announced size and SHA-256 digest, unpacks it, checks the unpacked size, format and checksum, and only then
// moves it into place and records its version. A file install does the same from a local file, plain or ".zst".
//
// The installed database and its version file change only in the final moves, after every check has passed: a
// failed or cancelled install leaves them as they were and deletes its temporary files. The version file is
// removed before the database moves and written after it, so that an interruption between the steps leaves the
// new database with no version, never with the old one's text.
//
// The store holds only its folder and no locks: the caller runs one install at a time, on a thread of its own,
// with the solving service's database closed. Every failure of an install itself is a SolverDatabaseException
// whose message the user reads; a stop request ends an install with InstallCancelledException.
class SolverDatabaseStore {
public:
    static constexpr std::string_view DatabaseName = "starsolve.vddb";
    static constexpr std::string_view VersionName = "starsolve.version.json";
    static constexpr std::string_view DownloadName = "starsolve.vddb.download";
    static constexpr std::string_view PartName = "starsolve.vddb.part";
    static constexpr std::string_view VersionPartName = "starsolve.version.json.part";
    // The largest database, compressed or unpacked, that is installed: 400 MiB.
    static constexpr std::int64_t MostBytes = 419'430'400;
    // Downloads and unpacking go through buffers of this size.
    static constexpr std::size_t PieceBytes = 1024 * 1024;
    // The largest listing read.
    static constexpr std::size_t MostListingBytes = 1024 * 1024;

    // Receives the install's progress, from 0 to 1, on the installing thread. May be empty.
    using ReportProgress = std::function<void(double)>;

    explicit SolverDatabaseStore(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    const std::filesystem::path& Folder() const { return m_folder; }
    std::filesystem::path DatabasePath() const { return m_folder / DatabaseName; }

    // The version text of the installed database: none when the version file is missing, unreadable or not valid
    // JSON, or records no version.
    std::optional<std::string> InstalledVersion() const;

    // Fetches and checks the listing at listingAddress.
    static SolverDatabaseManifest FetchManifest(const HttpClient& client, std::string_view listingAddress,
                                                std::stop_token stop);

    // Downloads, checks, unpacks and installs the database a checked listing names (its "url" read relative to
    // listingAddress). Progress runs to 0.7 while downloading, to 0.97 while unpacking, and ends at 1.
    void Install(const HttpClient& client, std::string_view listingAddress, const SolverDatabaseManifest& listing,
                 const ReportProgress& progress, std::stop_token stop) const;

    // Installs the database file at source, unpacking it when its name ends in ".zst" (any letter case) and
    // recording version. Progress follows the source bytes read and ends at 1. A source that is missing or not a
    // regular file (a FIFO, a device), more than MostBytes plain or unpacked, or a version text that is not one
    // short printable line fails with a SolverDatabaseException before anything is installed. Errors of the file
    // system and of the decompression (InvalidDataException) pass through unchanged.
    void InstallFromFile(const std::filesystem::path& source, const std::optional<std::string>& version,
                         const ReportProgress& progress, std::stop_token stop) const;

    // True for the errors of a full disk or an exhausted quota.
    static bool IsDiskFull(const std::error_code& error);

private:
    std::filesystem::path Path(std::string_view name) const { return m_folder / name; }
    void Download(const HttpClient& client, const std::string& address, const SolverDatabaseManifest& listing,
                  const ReportProgress& progress, std::stop_token stop) const;
    void Unpack(const SolverDatabaseManifest& listing, const ReportProgress& progress, std::stop_token stop) const;
    void Commit(const std::optional<std::string>& version) const;
    void RemoveTemporaryFiles() const;

    std::filesystem::path m_folder;
};

} // namespace halvorn
