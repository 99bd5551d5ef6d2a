#pragma once

#include <functional>
#include <span>
#include <vector>

namespace halvorn {

class FrameResult;

// The frames that pass `keep`, split by PierSide (empty when missing): sides in the order they first appear,
// frames in list order. A meridian flip turns the field and the sky's pattern, so the session rules judge each
// side on its own; the transparency measured for the session pass and read back by its check must come from the
// same lists, which this one grouping guarantees.
std::vector<std::vector<FrameResult*>> ByPierSide(std::span<FrameResult* const> frames,
                                                  const std::function<bool(const FrameResult&)>& keep);

} // namespace halvorn
