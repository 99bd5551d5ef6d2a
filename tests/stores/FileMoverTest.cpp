/*
 * Moves files with FileMover inside one file system and, where a tmpfs is available, across two,
 * since a rename cannot cross devices and the content must then be copied. OtherDevice provides
 * the second file system and FileSizeLimit makes a copy fail midway. The tests check content,
 * modification time, the numbering of taken names, and that a failed move leaves the source and
 * other people's files as they were.
 */
#include "stores/FileMover.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace halvorn::app {
namespace {

namespace fs = std::filesystem;
using halvorn::testing::TempDir;
using ::testing::HasSubstr;

void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The factor 131 alone would repeat every 256 bytes; adding i / 977 shifts the pattern along the
// file, so lost or swapped blocks show up. Byte 0 is 0, for instance, while byte 1024 is 1.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    }
    return bytes;
}

// A folder on a tmpfs, which is another file system than the temporary folder's; empty when there is none.
class OtherDevice {
public:
    // The path stays empty when either folder cannot be examined or both lie on the same device,
    // and the tests that need two devices then skip.
    OtherDevice() {
        struct stat shm {};
        struct stat temp {};
        if (stat("/dev/shm", &shm) != 0 || stat(fs::temp_directory_path().c_str(), &temp) != 0 ||
            shm.st_dev == temp.st_dev) {
            return;
        }
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_path = fs::path("/dev/shm") / ("halvorn-move-" + std::to_string(getpid()));
        fs::create_directories(m_path);
    }
    ~OtherDevice() {
        // The overload with an error code is used so that a failed cleanup does not throw out of
        // the destructor.
        std::error_code ignored;
        if (!m_path.empty()) {
            fs::remove_all(m_path, ignored);
        }
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Files written by this process stop at `bytes` (the kernel answers "File too large"), as a full disk would.
class FileSizeLimit {
public:
    // By default SIGXFSZ ends the process; once it is ignored, the write returns an error instead.
    // Only the soft limit is lowered, which lets the destructor raise it again without special
    // rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }

private:
    rlimit m_old{};
    void (*m_oldSignal)(int) = nullptr;
};

struct MoveCase {
    const char* Name;
    bool AcrossDevices;
};

// The parameter decides whether the destination shares the source's file system. Destination
// returns an empty path when a second device is wanted but not available, and each test must check
// for that before using it.
class FileMoverTest : public ::testing::TestWithParam<MoveCase> {
protected:
    fs::path Destination() {
        if (!GetParam().AcrossDevices) {
            return m_dir / "dest";
        }
        return m_other.Path().empty() ? fs::path() : m_other.Path() / "dest";
    }

    TempDir m_dir;
    OtherDevice m_other;
};

TEST_P(FileMoverTest, TakenNamesGetTheNextFreeNumberAndNothingIsReplaced) {
    const fs::path destination = Destination();
    if (destination.empty()) {
        GTEST_SKIP() << "no tmpfs on another device than the temporary folder";
    }
    const std::string frame = Bytes(300000);
    Write(m_dir / "night" / "a.fits", frame);
    // Five hours in the past, so a copy that got the current time instead of the source's would be
    // noticed.
    const auto taken = fs::last_write_time(m_dir / "night" / "a.fits") - std::chrono::hours(5);
    fs::last_write_time(m_dir / "night" / "a.fits", taken);
    Write(destination / "a.fits", "first");
    Write(destination / "a_2.fits", "second");

    const fs::path moved = FileMover::Move(m_dir / "night" / "a.fits", destination / "a.fits");

    EXPECT_EQ(moved, destination / "a_3.fits");
    EXPECT_EQ(Read(moved), frame);
    EXPECT_EQ(fs::last_write_time(moved), taken); // the scan database knows the file by its size and time
    EXPECT_FALSE(fs::exists(m_dir / "night" / "a.fits"));
    EXPECT_EQ(Read(destination / "a.fits"), "first");
    EXPECT_EQ(Read(destination / "a_2.fits"), "second");
    EXPECT_FALSE(fs::exists(destination / "a_3.fits.part"));
}

TEST_P(FileMoverTest, MissingFoldersAreMadeAndAMissingSourceFailsWithoutLeavingAnything) {
    const fs::path destination = Destination();
    if (destination.empty()) {
        GTEST_SKIP() << "no tmpfs on another device than the temporary folder";
    }
    Write(m_dir / "b.fits", "frame");
    EXPECT_EQ(FileMover::Move(m_dir / "b.fits", destination / "x" / "y" / "b.fits"),
              destination / "x" / "y" / "b.fits");

    // The missing source must not leave an empty file under the destination name.
    EXPECT_THROW(FileMover::Move(m_dir / "gone.fits", destination / "gone.fits"), std::system_error);
    EXPECT_FALSE(fs::exists(destination / "gone.fits"));
}

INSTANTIATE_TEST_SUITE_P(Devices, FileMoverTest,
                         ::testing::Values(MoveCase{"SameFileSystem", false}, MoveCase{"AcrossFileSystems", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileMover, ACopyThatFailsHalfWayLeavesTheSourceAndNoPartFile) {
    TempDir dir;
    OtherDevice other;
    if (other.Path().empty()) {
        GTEST_SKIP() << "no tmpfs on another device than the temporary folder";
    }
    const std::string frame = Bytes(200000);
    Write(dir / "big.fits", frame);
    try {
        // The limit lies below the 200000 bytes of the source, so the copy starts and then breaks
        // off. Unwinding restores the old limit before the handler runs.
        const FileSizeLimit limit(65536);
        FileMover::Move(dir / "big.fits", other.Path() / "big.fits");
        FAIL() << "the copy should have failed";
    } catch (const std::system_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("Could not move to " + (other.Path() / "big.fits").string()));
    }
    EXPECT_EQ(Read(dir / "big.fits"), frame);
    // An empty folder rules out both a truncated big.fits and a leftover part file.
    EXPECT_TRUE(fs::is_empty(other.Path()));
}

TEST(FileMover, APartFileThatIsNotOursIsLeftAlone) {
    TempDir dir;
    OtherDevice other;
    if (other.Path().empty()) {
        GTEST_SKIP() << "no tmpfs on another device than the temporary folder";
    }
    Write(dir / "c.fits", "frame");
    Write(other.Path() / "c.fits.part", "someone else's");
    EXPECT_THROW(FileMover::Move(dir / "c.fits", other.Path() / "c.fits"), std::system_error);
    EXPECT_EQ(Read(other.Path() / "c.fits.part"), "someone else's");
    EXPECT_EQ(Read(dir / "c.fits"), "frame");
}

TEST(FileMover, UniquePathNamesTheFirstFreeCandidate) {
    TempDir dir;
    Write(dir / "a.fits", "");
    Write(dir / "a_2.fits", "");
    EXPECT_EQ(FileMover::UniquePath(dir / "a.fits"), dir / "a_3.fits");
    EXPECT_EQ(FileMover::UniquePath(dir / "free.fits"), dir / "free.fits");
    // The number goes before the last extension only, and counting starts at 2 because the plain
    // name is the first candidate.
    EXPECT_EQ(FileMover::Candidate(dir / "m.tar.fits", 2), dir / "m.tar_2.fits");
}

} // namespace
} // namespace halvorn::app
