#include "gpu/FrameReadAhead.h"

#include "common/ReaderErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// A reader that counts the reads running at once and keeps the paths and slots it was given. Each read waits until
// the test lets it finish, so a read started too early would still be running beside it.
struct CountingReader {
    std::atomic<int> Running{0};
    std::atomic<int> MostRunning{0};
    std::mutex Lock;
    std::vector<std::string> Paths;
    std::vector<int> Slots;
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();

    FitsMetadata Read(const std::string& path, int slot) {
        const int running = ++Running;
        for (int most = MostRunning.load(); running > most && !MostRunning.compare_exchange_weak(most, running);) {
        }
        Released.wait();
        {
            const std::lock_guard guard(Lock);
            Paths.push_back(path);
            Slots.push_back(slot);
        }
        --Running;
        if (path == "unreadable.fits") {
            throw halvorn::InvalidDataException("unreadable.fits is cut short.");
        }
        FitsMetadata metadata;
        metadata.Path = path;
        return metadata;
    }
};

// The staged run's loop: collect the frame read ahead, start the next one, then work on the collected frame. A
// second start before the collection is refused, and the read in flight still arrives; a read's error reaches the
// frame it belongs to and the frames after it are read as usual.
TEST(FrameReadAhead, OneReadInFlightAndEachErrorWithItsFrame) {
    CountingReader reader;
    const std::vector<std::string> paths = {"a.fits", "unreadable.fits", "c.fits"};
    FrameReadAhead readAhead([&](const std::string& path, int slot) { return reader.Read(path, slot); });
    readAhead.Start(paths[0], 0);
    EXPECT_THROW(readAhead.Start(paths[1], 1), std::logic_error);
    EXPECT_TRUE(readAhead.InFlight());
    reader.Release.set_value();
    std::vector<std::string> outcomes;
    for (std::size_t position = 0; position < paths.size(); ++position) {
        try {
            outcomes.push_back(readAhead.Collect().Path);
        } catch (const halvorn::InvalidDataException& error) {
            outcomes.push_back(error.what());
        }
        EXPECT_FALSE(readAhead.InFlight());
        if (position + 1 < paths.size()) {
            readAhead.Start(paths[position + 1], static_cast<int>((position + 1) % 2));
        }
    }
    EXPECT_EQ(outcomes, (std::vector<std::string>{"a.fits", "unreadable.fits is cut short.", "c.fits"}));
    EXPECT_EQ(reader.Paths, paths);
    EXPECT_EQ(reader.Slots, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(reader.MostRunning.load(), 1);
    EXPECT_THROW(readAhead.Collect(), std::logic_error) << "nothing left in flight";
}

} // namespace
} // namespace tarnwick
