#pragma once

#include "grading/Dimming.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace halvorn {

class FrameResult;

// One frame of a measured list as it was when measured: the record's address and its instance stamp. The address
// is only compared, never read through: a record that has gone, or been overwritten, no longer matches, because
// whatever stands at its address now has another stamp.
struct MemoFrame {
    const FrameResult* Frame = nullptr;
    std::uint64_t Stamp = 0;

    bool operator==(const MemoFrame&) const = default;
};

// The transparency measured for one pier side of a session, kept by the first frame of the list
// (FrameResult::KeepTransparency) and handed back while exactly the same records are asked again in the same order
// with the same minimum frame count.
struct TransparencyMemo {
    std::vector<MemoFrame> Frames;                        // the frames measured, in list order
    int MinFrames = 0;                                    // the minimum frame count of the measurement
    std::vector<std::pair<FrameResult*, Dimming>> Values; // what the measurement returned

    // The frames as they stand now: their addresses and stamps, in order.
    static std::vector<MemoFrame> Identify(std::span<FrameResult* const> frames);

    // True when the memo was made for these very records (address and stamp) in this order with this minimum.
    bool Describes(std::span<FrameResult* const> frames, int minFrames) const;

    bool operator==(const TransparencyMemo&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
