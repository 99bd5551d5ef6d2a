#pragma once

// The grading rules take the frames they judge as a list of pointers to records; tests own the records.
#include "measure/FrameResult.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace halvorn::testing {

inline std::vector<FrameResult*> PointersTo(std::vector<FrameResult>& frames) {
    std::vector<FrameResult*> pointers;
    pointers.reserve(frames.size());
    for (FrameResult& frame : frames) {
        pointers.push_back(&frame);
    }
    return pointers;
}

// Records owned together with the list the rules take. Not copyable: the list points into the records.
class FrameList {
public:
    explicit FrameList(std::vector<FrameResult> frames)
        : m_frames(std::move(frames)), m_pointers(PointersTo(m_frames)) {}
    FrameList(const FrameList&) = delete;
    FrameList& operator=(const FrameList&) = delete;
    FrameList(FrameList&&) = default; // a vector's move keeps its elements where they are
    FrameList& operator=(FrameList&&) = default;

    std::span<FrameResult* const> List() const { return m_pointers; }
    FrameResult& operator[](std::size_t i) { return m_frames[i]; }
    std::size_t Size() const { return m_frames.size(); }

private:
    std::vector<FrameResult> m_frames;
    std::vector<FrameResult*> m_pointers;
};

} // namespace halvorn::testing
