/*
 * Shows a published listing of the solver's star database, installs the database from such a
 * listing or from a local file, and reports the installed version. The store does the work in one
 * folder, either the named one or the default; the commands only parse arguments and print JSON.
 * An install goes through argument checks, store, signal handling and the install itself, and then
 * reads the outcome back from the store. Database failures become a line on the error stream and
 * exit code 1, while wrong usage is thrown.
 */
#include "Commands.h"
#include "StarDbFolder.h"
#include "StopOnSignals.h"

#include "common/HttpClient.h"
#include "install/SolverDatabaseException.h"
#include "install/SolverDatabaseStore.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

namespace halvorn::hvtool {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view ListingUsage = "usage: hvtool stardb-listing URL";
constexpr std::string_view InstallUsage =
    "usage: hvtool stardb-install (--listing URL | --file PATH [--version TEXT]) [--folder DIR]";
constexpr std::string_view VersionUsage = "usage: hvtool stardb-version [--folder DIR]";
// An absent text prints as null, so the key is still there for readers of the JSON.
Json OptionalText(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

Json ListingJson(const SolverDatabaseManifest& listing) {
    return Json{{"Version", OptionalText(listing.Version)},
                {"Url", OptionalText(listing.Url)},
                {"CompressedBytes", listing.CompressedBytes},
                {"Sha256", OptionalText(listing.Sha256)},
                {"Bytes", listing.Bytes}};
}

// The version text of a file install without one: "file " and the file's last change, in UTC. None when the
// file cannot be looked at: the install then says why.
std::optional<std::string> FileVersion(const std::filesystem::path& source) {
    std::error_code error;
    // The overload with an error code does not throw, so an unreadable file gives no version
    // instead of ending the command here.
    const auto written = std::filesystem::last_write_time(source, error);
    if (error) {
        return std::nullopt;
    }
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before it is formatted as UTC. Rounding down to seconds drops the fraction: a change at
    // 12:30:45.9 ends in T12:30:45Z.
    const auto changed = std::chrono::file_clock::to_sys(written);
    return fmt::format("file {:%Y-%m-%dT%H:%M:%S}Z", std::chrono::floor<std::chrono::seconds>(changed));
}

// Writes to the error stream, so standard output carries nothing but JSON.
int Failed(const SolverDatabaseException& error) {
    fmt::print(stderr, "{}: {}\n", ToString(error.Failure()), error.WithCause());
    return 1;
}

} // namespace

int RunStarDbListing(Arguments args) {
    if (args.size() != 1) {
        throw std::invalid_argument(std::string(ListingUsage));
    }
    try {
        // The empty braces pass a default stop token, which can never request a stop; only the
        // install listens for signals.
        const SolverDatabaseManifest listing = SolverDatabaseStore::FetchManifest(HttpClient(), args[0], {});
        fmt::print("{}\n", ListingJson(listing).dump());
        return 0;
    } catch (const SolverDatabaseException& error) {
        return Failed(error);
    }
}

int RunStarDbInstall(Arguments args) {
    std::optional<std::string> listingAddress;
    std::optional<std::filesystem::path> file;
    std::optional<std::string> version;
    std::optional<std::filesystem::path> folder;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (i + 1 >= args.size()) {
            throw std::invalid_argument(std::string(InstallUsage));
        }
        const std::string& value = args[++i];
        // Each flag is accepted once; a second one fails the test for an empty value and ends in
        // the usage error.
        if (flag == "--listing" && !listingAddress) {
            listingAddress = value;
        } else if (flag == "--file" && !file) {
            file = value;
        } else if (flag == "--version" && !version) {
            version = value;
        } else if (flag == "--folder" && !folder) {
            folder = value;
        } else {
            throw std::invalid_argument(std::string(InstallUsage));
        }
    }
    // The two has_value results are equal when both sources or neither are given, and both cases
    // are refused. A version may only go with a file, since a listing brings its own.
    if (listingAddress.has_value() == file.has_value() || (version && !file)) {
        throw std::invalid_argument(std::string(InstallUsage));
    }

    // The default folder is looked up only when none is named. It may throw, and as this stands
    // outside the try block, that error goes to the caller.
    const SolverDatabaseStore store(folder ? *folder : DefaultStarDbFolder());
    const StopOnSignals signals;
    ProgressLines progress;
    // Holds progress by reference, so one object sees all fractions; it has to outlive the install
    // calls.
    const auto report = [&](double fraction) { progress(fraction); };
    try {
        if (listingAddress) {
            const HttpClient client;
            // The listing is fetched first, as the install needs it, and both steps obey the same
            // stop token.
            const SolverDatabaseManifest listing = store.FetchManifest(client, *listingAddress, signals.Token());
            store.Install(client, *listingAddress, listing, report, signals.Token());
        } else {
            // A version named by the user wins; the file's time is only the fallback.
            if (!version) {
                version = FileVersion(*file);
            }
            store.InstallFromFile(*file, version, report, signals.Token());
        }
    } catch (const SolverDatabaseException& error) {
        return Failed(error);
    }
    // Reached only after an install that did not fail. The size and version are read back from the
    // store, so they show what is there now rather than what was asked for.
    const Json result{{"Folder", store.Folder().string()},
                      {"Database", store.DatabasePath().string()},
                      {"Bytes", std::filesystem::file_size(store.DatabasePath())},
                      {"InstalledVersion", OptionalText(store.InstalledVersion())}};
    fmt::print("{}\n", result.dump());
    return 0;
}

// Accepts either no words or exactly --folder DIR; a lone --folder ends in the usage error.
int RunStarDbVersion(Arguments args) {
    std::optional<std::filesystem::path> folder;
    if (args.size() == 2 && args[0] == "--folder") {
        folder = args[1];
    } else if (!args.empty()) {
        throw std::invalid_argument(std::string(VersionUsage));
    }
    const SolverDatabaseStore store(folder ? *folder : DefaultStarDbFolder());
    const Json result{{"Folder", store.Folder().string()},
                      {"InstalledVersion", OptionalText(store.InstalledVersion())}};
    fmt::print("{}\n", result.dump());
    return 0;
}

} // namespace halvorn::hvtool
