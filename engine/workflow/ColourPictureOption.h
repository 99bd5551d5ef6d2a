#pragma once

#include "colour/ColourPalette.h"
#include "workflow/SessionFacts.h"

#include <map>
#include <memory>
#include <string>

namespace halvorn {

struct FrameResult;

// A colour picture that can be made from the mono stacks of one target: its palette, the target as the options were
// grouped, one session per role letter of the palette (a session joining every night where there are several) and
// how its stacks take frames. Equal options share the same map of sessions.
struct ColourPictureOption {
    ColourPalette Palette = ColourPalette::Rgb;
    std::string Target{};
    std::shared_ptr<const std::map<char, SessionFacts>> Sessions{};
    bool AllFrames = false;   // every usable frame of each filter, rejected ones too
    bool MatchRgbSnr = false; // red, green and blue stacks matched in depth

    // The palette's display name ("HOO (Ha + OIII)").
    std::string Name() const;
    // A light frame without an error (the verdict is not looked at).
    static bool Usable(const FrameResult& frame);
    // " (<n> nights)" for a role whose session joins several nights, else "".
    std::string NightsOf(char role) const;
    // Some usable frame of some role was rejected.
    bool HasRejected() const;
    // Each role's filter and the frames its stack takes ("Ha 20 · OIII 18").
    std::string Detail() const;

    bool operator==(const ColourPictureOption& other) const;
    std::string ToString() const;
};

} // namespace halvorn
