#pragma once

#include <QString>

#include <vector>

namespace halvorn::app {

class FrameRow;
class SummaryGroup;

// Some frames of one summary line picked together (its kept, weaker or unusable frames, or all of them), so the
// frame list can show just those. The group belongs to the summary the pick was taken from.
struct SummaryPick {
    const SummaryGroup* Group = nullptr;
    QString Kind{};                  // "kept", "weaker", "unusable", or empty for all frames of the group
    std::vector<FrameRow*> Frames{}; // in the group's order

    bool operator==(const SummaryPick&) const = default;
    // "3 weaker".
    QString Text() const;
    bool Any() const { return !Frames.empty(); }
    // "M31 · Ha - 3 weaker frames".
    QString Title() const;
    QString ToString() const;
};

} // namespace halvorn::app
