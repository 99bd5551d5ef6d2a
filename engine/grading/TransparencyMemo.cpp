/*
 * Takes a snapshot of a frame list as address and stamp pairs, and later tells whether a given
 * list still matches that snapshot.
 */
#include "grading/TransparencyMemo.h"

#include "measure/FrameResult.h"

#include <fmt/format.h>

#include <algorithm>

namespace halvorn {

std::vector<MemoFrame> TransparencyMemo::Identify(std::span<FrameResult* const> frames) {
    std::vector<MemoFrame> identities;
    identities.reserve(frames.size());
    for (const FrameResult* frame : frames) {
        identities.push_back({.Frame = frame, .Stamp = frame->InstanceStamp()});
    }
    return identities;
}

bool TransparencyMemo::Describes(std::span<FrameResult* const> frames, int minFrames) const {
    // The sizes must be compared first: std::equal walks frames as far as Frames reaches and would
    // run past the end of a shorter list.
    return MinFrames == minFrames && Frames.size() == frames.size() &&
           std::equal(Frames.begin(), Frames.end(), frames.begin(),
                      [](const MemoFrame& kept, const FrameResult* frame) {
                          return kept.Frame == frame && kept.Stamp == frame->InstanceStamp();
                      });
}

std::string TransparencyMemo::ToString() const {
    return fmt::format("TransparencyMemo(Frames={} MinFrames={} Values={})", Frames.size(), MinFrames, Values.size());
}

} // namespace halvorn
