/*
 * Describes one colour picture choice in text and answers questions about its frames. The methods
 * look roles up in the shared session map and treat a missing map as having no roles. Usable is
 * the common filter: HasRejected and Detail both apply it before they look at a verdict, so a
 * frame with an error is neither a rejected frame nor a counted one.
 */
#include "workflow/ColourPictureOption.h"

#include "measure/FrameResult.h"

#include <algorithm>

namespace halvorn {

namespace {

constexpr std::string_view PartSeparator = " \u00b7 ";

} // namespace

std::string ColourPictureOption::Name() const {
    return Palettes::Name(Palette);
}

// Leaves the verdict out on purpose of the callers: a frame judged "bad" is still usable, which is
// what lets AllFrames count it.
bool ColourPictureOption::Usable(const FrameResult& frame) {
    return frame.IsLightFrame() && !frame.Error;
}

std::string ColourPictureOption::NightsOf(char role) const {
    if (!Sessions) {
        return {};
    }
    const auto found = Sessions->find(role);
    if (found == Sessions->end() || !found->second.IsAllNights) {
        return {};
    }
    return " (" + std::to_string(found->second.NightCount) + " nights)";
}

bool ColourPictureOption::HasRejected() const {
    if (!Sessions) {
        return false;
    }
    // Looks at every role in the map, whatever AllFrames says, and stops at the first hit. The
    // frame pointers are dereferenced unchecked, so a session must not hold a null one.
    return std::any_of(Sessions->begin(), Sessions->end(), [](const auto& entry) {
        return std::any_of(entry.second.Frames.begin(), entry.second.Frames.end(),
                           [](const FrameResult* frame) { return Usable(*frame) && frame->Verdict == "bad"; });
    });
}

std::string ColourPictureOption::Detail() const {
    std::string detail;
    if (!Sessions) {
        return detail;
    }
    // Follows the palette's role order, not the map's order by letter. A role without a session is
    // left out and leaves no stray separator.
    for (const char role : Palettes::Roles(Palette)) {
        const auto found = Sessions->find(role);
        if (found == Sessions->end()) {
            continue;
        }
        const auto& frames = found->second.Frames;
        const auto count = std::count_if(frames.begin(), frames.end(), [this](const FrameResult* frame) {
            // Only the verdict "bad" excludes a frame; one with any other verdict counts. With 20
            // usable frames of which 2 are bad, this gives 18, or 20 when AllFrames is set.
            return Usable(*frame) && (AllFrames || frame->Verdict != "bad");
        });
        if (!detail.empty()) {
            detail += PartSeparator;
        }
        detail += found->second.Filter + " " + std::to_string(count);
    }
    return detail;
}

bool ColourPictureOption::operator==(const ColourPictureOption& other) const {
    // Sessions compares the pointers, not the maps: two options with equal sessions in separately
    // made maps are unequal.
    return Palette == other.Palette && Target == other.Target && Sessions == other.Sessions &&
           AllFrames == other.AllFrames && MatchRgbSnr == other.MatchRgbSnr;
}

std::string ColourPictureOption::ToString() const {
    return "ColourPictureOption{" + Palettes::Name(Palette) + ", " + Target + ", " +
           std::to_string(Sessions ? Sessions->size() : 0) + " roles, " + (AllFrames ? "all frames" : "good frames") +
           (MatchRgbSnr ? ", matched" : "") + ", " + Name() + ", " +
           (HasRejected() ? "has rejected" : "none rejected") + ", " + Detail() + "}";
}

} // namespace halvorn
