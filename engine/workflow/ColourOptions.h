#pragma once

#include "workflow/ColourPictureOption.h"
#include "workflow/ColourShortfall.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace halvorn {

class SessionFilters;

// Which colour pictures the scanned sessions offer and how deep each of their red, green and blue stacks may go.
namespace ColourOptions {

// Every colour picture the sessions can make, target by target (targets trimmed and compared ignoring case, in
// the order first met), palettes in the order Lrgb, Rgb, Sho, Hoo. A role needs 2 usable frames over its sessions.
std::vector<ColourPictureOption> For(const std::vector<const SessionFacts*>& sessions, const SessionFilters& filters);

// For each target of which no colour picture can be made although its filters would give one were every filter
// with a usable frame counted: those pictures and the filters that have too few frames.
std::vector<ColourShortfall> Shortfalls(const std::vector<const SessionFacts*>& sessions,
                                        const SessionFilters& filters);

// The order capped stacks take frames in, lower first: sharp and round stars first; unmeasured frames last.
double CapSharpness(const FrameResult& frame);

// For each red, green or blue role whose stack must take fewer of its sharpest good frames to match the weakest
// role's depth, the number it takes; empty when nothing is capped.
std::map<char, int> MatchedFrameCounts(const ColourPictureOption& option);

// "Red 48 → 31 · Green 30 · Blue 36 → 29"; none when nothing is capped.
std::optional<std::string> MatchedFramesDetail(const ColourPictureOption& option);

} // namespace ColourOptions
} // namespace halvorn
