/*
 * Exercises the disk cache that keeps raw mosaics as 16-bit samples while a stack runs: its file
 * format, its folder's life, its refusals and its clearing up after other processes. The cache
 * picks its folder under TMPDIR and sweeps old ones when it is constructed, so a test sets TMPDIR
 * first. Declaring the TemporaryFolder before the cache also makes the cache go first at the end
 * of the scope, while its parent folder still exists. Frames that cannot be cached give an empty
 * result from Write, whereas damaged files make Read throw.
 */
#include "stacking/processor/RawCache.h"

#include "common/ReaderErrors.h"
#include "support/Eventually.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace halvorn {
namespace {

using RawCache = processor::RawCache;

// Points the temporary folder at a test folder for the life of the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        const char* old = std::getenv("TMPDIR");
        // The text is copied because setenv may invalidate the pointer from getenv. An unset
        // variable is kept apart from an empty one, so that the destructor can restore either.
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("TMPDIR", m_folder.Path().c_str(), 1);
    }
    // Runs before m_folder is destroyed, so TMPDIR no longer names the test folder by the time
    // that goes.
    ~TemporaryFolder() {
        if (m_old) {
            setenv("TMPDIR", m_old->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }
    const std::filesystem::path& Path() const { return m_folder.Path(); }

private:
    testing::TempDir m_folder;
    std::optional<std::string> m_old;
};

// Width and height count raw samples; the picture's own size is half of each, as 6000 x 4000
// samples make a 3000 x 2000 picture.
FitsImage Mosaic(int width, int height) {
    FitsImage picture;
    picture.RawWidth = width;
    picture.Width = width / 2;
    picture.Height = height / 2;
    picture.Raw = FloatBuffer(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < picture.Raw.size(); ++i) {
        // Gives whole numbers from 0 to 65535, which 16-bit storage keeps exactly; sample 1 is
        // 31153. The odd multiplier makes any 65536 neighbouring samples distinct, so a shifted or
        // swapped block shows up in a comparison.
        picture.Raw[i] = static_cast<float>((i * 2654435761u) % 65536);
    }
    return picture;
}

TEST(RawCache, AFullFrameIsWrittenInItsOwnFolderReadBackAndRemoved) {
    TemporaryFolder temporary;
    auto cache = std::make_unique<RawCache>();
    EXPECT_TRUE(std::regex_match(cache->Folder().filename().string(), std::regex("Halvorn-stack-" + std::to_string(getpid()) + "-[0-9a-f]{12}")));
    EXPECT_EQ(cache->Folder().parent_path(), temporary.Path());
    EXPECT_FALSE(std::filesystem::exists(cache->Folder())); // made on the first write

    FitsImage picture = Mosaic(6000, 4000);
    // Three samples that 16 bits cannot hold as they are: no number, too large, and a fraction.
    picture.Raw[5] = std::nanf("");
    picture.Raw[6] = 70000;
    picture.Raw[7] = 12.9f;
    const auto path = cache->Write(3, picture);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "3.raw16");
    // Two 4-byte integers, then 6000 * 4000 samples of 2 bytes: 8 + 48,000,000.
    EXPECT_EQ(std::filesystem::file_size(*path), 48'000'008u);
    EXPECT_FALSE(std::filesystem::exists(path->string() + ".part"));

    // The file holds no header, so the reader is handed one and passes it on with the picture.
    FitsHeader header = MakeCaseInsensitiveHeader();
    header["BAYERPAT"] = "RGGB";
    RawCache::ReadBack back = RawCache::Read(*path, header);
    EXPECT_EQ(back.Width, 3000);
    EXPECT_EQ(back.Height, 2000);
    EXPECT_TRUE(back.Mosaic);
    EXPECT_EQ(back.Image.RawWidth, 6000);
    EXPECT_EQ(back.Image.Header.at("BAYERPAT"), "RGGB");
    EXPECT_TRUE(back.Image.Data.empty());
    // What the odd samples must have become: NaN is 0, 70000 is clamped to 65535, and 12.9 is cut
    // to 12, not rounded to 13. With these set, the whole mosaic must match exactly.
    picture.Raw[5] = 0;
    picture.Raw[6] = 65535;
    picture.Raw[7] = 12;
    EXPECT_TRUE(back.Image.Raw == picture.Raw);
    back.Image.Release();
    EXPECT_TRUE(back.Image.Raw.empty());

    const auto folder = cache->Folder();
    cache->Dispose();
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A write after Dispose is refused and must not bring the folder back, as nothing would remove
    // it again.
    EXPECT_FALSE(cache->Write(4, picture));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(RawCache, TheFolderGoesWhenAStackFails) {
    TemporaryFolder temporary;
    std::filesystem::path folder;
    try {
        RawCache cache;
        // Copied out because the cache is gone by the time the folder is checked: the throw
        // unwinds the try block and runs its destructor.
        folder = cache.Folder();
        ASSERT_TRUE(cache.Write(0, Mosaic(64, 48)));
        ASSERT_TRUE(std::filesystem::exists(folder));
        throw std::runtime_error("the stack failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(RawCache, AFullDriveOrAPictureWithoutMosaicIsNotCached) {
    TemporaryFolder temporary;
    const FitsImage picture = Mosaic(64, 48);
    // The callback stands in for the drive's free space. The cache wants 8 bytes free per sample,
    // four times what the samples take: 64 * 48 * 8 = 24576 is enough and 24575 is not.
    RawCache full([&](const std::filesystem::path&) { return std::uintmax_t{8 * 64 * 48 - 1}; });
    EXPECT_FALSE(full.Write(0, picture));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(full.Folder()), {}), 1); // its owner's lock alone
    RawCache enough([&](const std::filesystem::path&) { return std::uintmax_t{8 * 64 * 48}; });
    EXPECT_TRUE(enough.Write(0, picture));

    // Has samples in Data but no Raw. It goes to the cache with enough space, so the refusal can
    // only come from the absent mosaic.
    FitsImage mono;
    mono.Width = 4;
    mono.Height = 4;
    mono.Data = FloatBuffer(16, 1.0f);
    EXPECT_FALSE(enough.Write(1, mono));
}

// A killed stack cannot remove its scratch: the next cache removes every folder whose owner is gone (its lock free,
// or no lock and no such process) and leaves those of running stacks and everything else alone.
TEST(RawCache, TheScratchOfAKilledStackIsRemovedByTheNext) {
    TemporaryFolder temporary;
    const auto make = [&](const std::string& name, bool withLock) {
        const auto folder = temporary.Path() / name;
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "0.raw16") << "mosaic";
        // The lock file is created and closed at once, so it exists but nobody holds it.
        if (withLock) {
            std::ofstream(folder / "owner.lock").close();
        }
        return folder;
    };
    const auto killed = make("Halvorn-stack-4194000-0123456789ab", true);
    // Without a lock file the process id in the name decides, so this relies on no process having
    // that id.
    const auto killedWithoutLock = make("Halvorn-stack-4194001-0123456789ab", false);
    const auto running = make("Halvorn-stack-1-0123456789ab", true);
    // These two must stay: the first has another prefix, the second carries no process id to judge
    // its owner by.
    const auto unrelated = make("Halvorn-stacks-9-x", true);
    const auto legacy = make("Halvorn-stack-0123456789ab", false);
    // A running stack holds its lock: here a process that keeps it while the cache looks.
    const auto holder = temporary.Path() / "holding";
    // The lock belongs to open descriptor 9, which survives the exec into sleep. The marker file
    // is touched only after flock succeeds, so its presence proves the lock is held. Because exec
    // replaces the shell, the spawned id is that of the process holding the lock.
    const std::string script = "exec 9>'" + (running / "owner.lock").string() + "'; flock -x 9; touch '" +
                               holder.string() + "'; exec sleep 60";
    std::array<const char*, 4> arguments{"/bin/sh", "-c", script.c_str(), nullptr};
    pid_t holding = 0;
    ASSERT_EQ(posix_spawn(&holding, "/bin/sh", nullptr, nullptr, const_cast<char**>(arguments.data()), environ), 0);
    // Without this wait the cache could look before the lock is taken and remove the running
    // folder.
    ASSERT_TRUE(testing::Eventually([&] { return std::filesystem::exists(holder); }))
        << "the lock holder never took its lock";

    // Construction alone does the sweep; no write is needed.
    RawCache cache;
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_FALSE(std::filesystem::exists(killedWithoutLock));
    EXPECT_TRUE(std::filesystem::exists(running / "0.raw16"));
    EXPECT_TRUE(std::filesystem::exists(unrelated));
    EXPECT_TRUE(std::filesystem::exists(legacy));
    ASSERT_TRUE(cache.Write(0, Mosaic(64, 48)));
    EXPECT_TRUE(std::filesystem::exists(cache.Folder() / "owner.lock"));
    kill(holding, SIGKILL);
    // Reaps the killed child, so that it does not linger as a zombie for the rest of the test run.
    waitpid(holding, nullptr, 0);
}

// A TMPDIR that names no folder leaves the frames uncached, as a full drive does; the stack is not failed.
TEST(RawCache, AMissingTemporaryFolderLeavesTheFramesUncached) {
    TemporaryFolder temporary;
    // Replaces the value set just above; the TemporaryFolder still restores the original one at
    // the end.
    setenv("TMPDIR", (temporary.Path() / "gone").c_str(), 1);
    RawCache cache;
    EXPECT_TRUE(cache.Folder().empty());
    EXPECT_FALSE(cache.Write(0, Mosaic(64, 48)));
}

TEST(RawCache, OnlyStacksWithARawFileGetACache) {
    const std::vector<std::string> fits{"a.fits", "b.fit"};
    EXPECT_EQ(RawCache::For(fits), nullptr);
    // One raw file among others is enough, and its extension counts in upper case too.
    const std::vector<std::string> mixed{"a.fits", "b.CR2"};
    EXPECT_NE(RawCache::For(mixed), nullptr);
}

TEST(RawCache, DamagedFilesAreReportedAndOddCountsRoundTheHeightDown) {
    testing::TempDir folder;
    // Writes the header's count and the number of samples separately, so that a file can claim
    // more than it holds.
    const auto write = [&](const std::string& name, std::int32_t width, std::int32_t count, std::size_t samples) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&width), 4);
        out.write(reinterpret_cast<const char*>(&count), 4);
        const std::vector<std::uint16_t> data(samples, 7);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(2 * samples));
        return folder / name;
    };
    const FitsHeader header = MakeCaseInsensitiveHeader();
    EXPECT_THROW(RawCache::Read(write("short.raw16", 10, 100, 60), header), InvalidDataException);
    // The samples are complete here, so the width alone is at fault; the height could not be
    // derived by dividing by it.
    EXPECT_THROW(RawCache::Read(write("zero.raw16", 0, 100, 100), header), InvalidDataException);
    EXPECT_THROW(RawCache::Read(folder / "missing.raw16", header), std::filesystem::filesystem_error);
    // 35 samples in rows of 10 make 3 whole raw rows, which halve to a height of 1; the width is
    // 10 / 2 = 5.
    RawCache::ReadBack odd = RawCache::Read(write("odd.raw16", 10, 35, 35), header);
    EXPECT_EQ(odd.Width, 5);
    EXPECT_EQ(odd.Height, 1);
    odd.Image.Release();
}

} // namespace
} // namespace halvorn
