#pragma once

#include "FitsMetadata.h"

#include <functional>
#include <future>
#include <string>

namespace tarnwick {

// The staged run's read of the next frame while the device works on the current one, on a thread of its own. One
// read at a time: the two host slots take turns, so a second read in flight could write into the slot the device
// is still copying from.
class FrameReadAhead {
public:
    // Reads the frame at `path` into host slot `slot` and gives its header.
    using Reader = std::function<FitsMetadata(const std::string& path, int slot)>;

    explicit FrameReadAhead(Reader reader) : m_reader(std::move(reader)) {}
    // Waits for a read in flight: it writes into memory the caller owns.
    ~FrameReadAhead();
    FrameReadAhead(const FrameReadAhead&) = delete;
    FrameReadAhead& operator=(const FrameReadAhead&) = delete;

    // Starts reading `path` into `slot`. Throws std::logic_error while the read before it has not been collected.
    void Start(std::string path, int slot);
    // Waits for the read started last and gives its header, or throws what the read threw.
    FitsMetadata Collect();
    bool InFlight() const { return m_read.valid(); }

private:
    Reader m_reader;
    std::future<FitsMetadata> m_read;
};

} // namespace tarnwick
