/*
 * Installs a small generated star database with hvtool, from a local file or from a listing served
 * over loopback HTTP, and checks the store folder afterwards. The base fixture builds the database
 * and keeps its bytes for comparison; the derived one compresses it, takes its digest and serves
 * both through a handler that picks the reply by path. Failures and a termination signal must
 * leave no temporary files behind. The external programs zstd and sha256sum are needed for the
 * listing tests.
 */
#include "solve/StarDatabaseBuilder.h"
#include "support/GeneratedSky.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/UserFolders.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Declared at global scope so that it names the C library's variable; inside the namespace it
// would be a different one. posix_spawn takes it to hand this process's environment to the child.
extern char** environ;

namespace halvorn {
namespace {

using namespace halvorn::testing;

// Reads the file byte for byte. A file that cannot be opened gives an empty string, so a missing
// file shows up as a failed comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StarDbInstallCommandsTest : public ::testing::Test {
protected:
    StarDbInstallCommandsTest() {
        const auto stars = RandomSkyRegion({.RaDeg = 20, .DecDeg = 50, .RadiusDeg = 3, .Count = 300, .Seed = 3});
        StarDatabaseBuilder::Build(stars, {}, m_folder / "db.vddb");
        m_database = ReadFile(m_folder / "db.vddb");
    }

    static nlohmann::json Run(const std::vector<std::string>& arguments) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 0) << result.Errors;
        return nlohmann::json::parse(result.Output);
    }

    // The message starts the last line the tool writes on stderr, after any progress lines; the cause may follow.
    static void ExpectFailure(const std::vector<std::string>& arguments, const std::string& message) {
        const ProcessResult result = RunProcess(HVTOOL_PATH, arguments);
        EXPECT_EQ(result.ExitCode, 1);
        ASSERT_TRUE(result.Errors.ends_with("\n")) << result.Errors;
        // The search starts before the final newline and finds the one that ends the previous
        // line. For "a\nb\n" it starts at index 2, finds index 1, and the last line is "b\n". With
        // a single line nothing is found and the text is taken from its start.
        const size_t lastLine = result.Errors.rfind('\n', result.Errors.size() - 2);
        const std::string last = result.Errors.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        // The last line keeps its newline, so a message that ends in "\n" must match the line in
        // full, and one without it leaves room for a cause.
        EXPECT_TRUE(last.starts_with(message)) << result.Errors;
        EXPECT_EQ(result.Output, "");
    }

    // A store that was never created passes as well, since exists() is false for a path in a
    // missing folder.
    void ExpectNoTemporaryFiles(const std::filesystem::path& store) const {
        for (const char* name : {"starsolve.vddb.download", "starsolve.vddb.part", "starsolve.version.json.part"}) {
            EXPECT_FALSE(std::filesystem::exists(store / name)) << name;
        }
    }

    TempDir m_folder;
    std::string m_database;
};

TEST_F(StarDbInstallCommandsTest, InstallsAFileIntoTheLocalDataFolder) {
    // The runs in this test pass no --folder, except for the source file's own path, so the tool
    // must find its default store under this folder by itself.
    const UserFolders user;
    const std::filesystem::path store = user.Local() / "stardb";
    EXPECT_EQ(Run({"stardb-version"}), (nlohmann::json{{"Folder", store.string()}, {"InstalledVersion", nullptr}}));

    const auto installed = Run({"stardb-install", "--file", (m_folder / "db.vddb").string(), "--version", "t1"});
    EXPECT_EQ(installed["Database"], (store / "starsolve.vddb").string());
    EXPECT_EQ(installed["InstalledVersion"], "t1");
    EXPECT_EQ(ReadFile(store / "starsolve.vddb"), m_database);
    EXPECT_EQ(Run({"stardb-version"})["InstalledVersion"], "t1");
    ExpectNoTemporaryFiles(store);
}

TEST_F(StarDbInstallCommandsTest, AFileWithoutVersionIsNamedByItsDate) {
    const std::string store = (m_folder / "store").string();
    constexpr std::chrono::sys_seconds March9th2024{std::chrono::seconds(1709942400)};
    // The file clock may count from another epoch than the system clock, so the time is converted.
    // It is set before the install, which builds the version from it in UTC after the word "file".
    std::filesystem::last_write_time(m_folder / "db.vddb", std::chrono::file_clock::from_sys(March9th2024));
    Run({"stardb-install", "--file", (m_folder / "db.vddb").string(), "--folder", store});
    EXPECT_EQ(Run({"stardb-version", "--folder", store})["InstalledVersion"], "file 2024-03-09T00:00:00Z");
}

TEST_F(StarDbInstallCommandsTest, FailuresPrintTheUsersMessage) {
    std::string damaged = m_database;
    // One byte short is reported as an unsupported format, before any talk of a failed integrity
    // check.
    damaged.resize(damaged.size() - 1);
    std::ofstream(m_folder / "damaged.vddb", std::ios::binary) << damaged;
    const std::string store = (m_folder / "store").string();
    ExpectFailure({"stardb-install", "--file", (m_folder / "damaged.vddb").string(), "--folder", store},
                  "Damaged: The star database is not in a supported format. ");
    ExpectNoTemporaryFiles(store);
    const std::string absent = (m_folder / "absent.vddb").string();
    ExpectFailure({"stardb-install", "--file", absent, "--folder", store},
                  "Fetch: The star database file " + absent + " does not exist.\n");
    // A FIFO would block the install until a writer came: it is refused without being opened for waiting.
    const std::string fifo = (m_folder / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectFailure({"stardb-install", "--file", fifo, "--folder", store},
                  "Fetch: The star database file " + fifo + " is not a regular file.\n");
    // Giving no source is refused, and so is giving both a listing and a file.
    EXPECT_EQ(RunProcess(HVTOOL_PATH, {"stardb-install", "--folder", store}).ExitCode, 1);
    EXPECT_EQ(RunProcess(HVTOOL_PATH, {"stardb-install", "--listing", "a", "--file", "b"}).ExitCode, 1);
}

class StarDbListingCommandsTest : public StarDbInstallCommandsTest {
protected:
    // The base constructor has already run, so db.vddb exists here. zstd writes db.vddb.zst beside
    // it.
    StarDbListingCommandsTest() {
        const ProcessResult zstd = RunProcess("zstd", {"-q", "-f", (m_folder / "db.vddb").string()});
        EXPECT_EQ(zstd.ExitCode, 0) << zstd.Errors;
        m_compressed = ReadFile(m_folder / "db.vddb.zst");
        // sha256sum prints 64 hexadecimal digits and then the file name; only the digits are kept.
        m_digest = RunProcess("sha256sum", {(m_folder / "db.vddb.zst").string()}).Output.substr(0, 64);
    }

    // The sizes and the digest describe the real compressed file, whichever url is given, so a
    // listing can point at the stalling reply and still be consistent.
    std::string ListingFor(const std::string& url) const {
        return nlohmann::json{{"version", "web 1"},
                              {"url", url},
                              {"compressedBytes", m_compressed.size()},
                              {"sha256", m_digest},
                              {"bytes", m_database.size()}}
            .dump();
    }

    LoopbackServer::Reply Serve(const std::string& path) const {
        if (path == "/listing.json") {
            // The url is relative, so the install has to resolve it against the listing's own
            // address.
            return {.Body = ListingFor("db.vddb.zst")};
        }
        if (path == "/stalling.json") {
            return {.Body = ListingFor("stall.zst")};
        }
        if (path == "/db.vddb.zst") {
            return {.Body = m_compressed};
        }
        if (path == "/stall.zst") {
            return {.Body = m_compressed, .How = LoopbackServer::Delivery::Stall, .Sent = 100};
        }
        return {.Status = 404};
    }

    std::string m_compressed;
    std::string m_digest;
    // Declared last so that it is destroyed first: its handler reads the strings above through
    // this. They are filled in the constructor's body, before a test makes its first request.
    LoopbackServer m_server{[this](const std::string& path) { return Serve(path); }};
};

TEST_F(StarDbListingCommandsTest, ShowsTheListingOrItsFailure) {
    const auto listing = Run({"stardb-listing", m_server.Address("/listing.json")});
    EXPECT_EQ(listing["Version"], "web 1");
    EXPECT_EQ(listing["Url"], "db.vddb.zst");
    EXPECT_EQ(listing["Sha256"], m_digest);
    EXPECT_EQ(listing["Bytes"], m_database.size());
    const std::string missing = m_server.Address("/missing.json");
    ExpectFailure({"stardb-listing", missing}, "Fetch: Could not read the star database listing. Could not fetch " +
                                                   missing + ": the server answered with status 404.\n");
    ExpectFailure({"stardb-install", "--listing", missing, "--folder", (m_folder / "store").string()},
                  "Fetch: Could not read the star database listing. Could not fetch " + missing +
                      ": the server answered with status 404.\n");
}

TEST_F(StarDbListingCommandsTest, InstallsFromTheListing) {
    const std::string store = (m_folder / "store").string();
    // Run would drop stderr, and the progress is checked there: it must end at 1.00.
    const ProcessResult result =
        RunProcess(HVTOOL_PATH, {"stardb-install", "--listing", m_server.Address("/listing.json"), "--folder", store});
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    EXPECT_EQ(nlohmann::json::parse(result.Output)["InstalledVersion"], "web 1");
    EXPECT_TRUE(result.Errors.ends_with("1.00\n")) << result.Errors;
    EXPECT_EQ(ReadFile(std::filesystem::path(store) / "starsolve.vddb"), m_database);
    ExpectNoTemporaryFiles(store);
}

TEST_F(StarDbListingCommandsTest, TerminationCancelsCleanly) {
    const std::filesystem::path store = m_folder / "store";
    const std::string listing = m_server.Address("/stalling.json");
    const std::vector<std::string> arguments = {HVTOOL_PATH, "stardb-install", "--listing",
                                                listing,     "--folder",       store.string()};
    // The pointers refer to the strings in arguments, which must stay alive and unchanged until
    // the spawn. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const std::string errorsPath = (m_folder / "errors.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // The process is spawned directly because the test needs its pid to signal it halfway.
    // posix_spawn returns an error number, with 0 for success.
    ASSERT_EQ(posix_spawn(&pid, HVTOOL_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    m_server.WaitForStall();
    // Seeing the download file now gives the later check its meaning: there was something to clean
    // up.
    ASSERT_TRUE(std::filesystem::exists(store / "starsolve.vddb.download"));
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The process must end by its own exit, not be killed by SIGTERM, or it would have had no
    // chance to remove the download and print its message.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(ReadFile(errorsPath).ends_with("The star database installation was cancelled.\n"));
    ExpectNoTemporaryFiles(store);
    EXPECT_FALSE(std::filesystem::exists(store / "starsolve.vddb"));
}

} // namespace
} // namespace halvorn
