#pragma once

#include <cstddef>

namespace halvorn::app {

// Refuses a picture whose sizes do not describe its samples before an encoder reads them: an empty picture, a
// channel count other than 1 (grey) or 3 (colour), or a sample count other than width x height x channels.
// Throws std::invalid_argument with the sentence shown to the user.
void CheckPictureShape(std::size_t sampleCount, int width, int height, int channels);

} // namespace halvorn::app
