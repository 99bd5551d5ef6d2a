#pragma once

#include <span>
#include <vector>

namespace halvorn {

// The brightness of one or three float planes of width x height: 0.2126 R + 0.7152 G + 0.0722 B in single
// precision (the editor's weights), or a copy of the single plane.
std::vector<float> PlaneLuminance(std::span<const std::span<const float>> planes, int width, int height);

} // namespace halvorn
