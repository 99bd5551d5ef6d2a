#include "FrameReadAhead.h"

#include <stdexcept>

namespace tarnwick {

FrameReadAhead::~FrameReadAhead() {
    if (m_read.valid()) {
        m_read.wait();
    }
}

void FrameReadAhead::Start(std::string path, int slot) {
    if (m_read.valid()) {
        throw std::logic_error("A frame read was started while the one before it was still in flight");
    }
    m_read = std::async(std::launch::async, [this, path = std::move(path), slot] { return m_reader(path, slot); });
}

FitsMetadata FrameReadAhead::Collect() {
    if (!m_read.valid()) {
        throw std::logic_error("No frame read is in flight");
    }
    // get() leaves the future empty, whether the read gave a header or threw.
    return m_read.get();
}

} // namespace tarnwick
