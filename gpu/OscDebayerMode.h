#pragma once

namespace tarnwick {

// The debayer kernel of colour frames: half-size super-pixels, or full size (rounded down to even) by bilinear
// interpolation or by Malvar-He-Cutler, which every other value also selects.
enum class OscDebayerMode { SuperPixel = 0, Bilinear = 1, MalvarHeCutler = 2 };

} // namespace tarnwick
