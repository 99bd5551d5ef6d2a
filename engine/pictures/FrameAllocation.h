#pragma once

#include "pictures/FloatBuffer.h"

#include <cstddef>

namespace halvorn {

// A new frame-sized buffer whose samples are left unset for the caller to fill. Large buffers are backed by
// transparent huge pages where the system offers them on request: filling a fresh 100 MB plane then takes a few
// dozen page faults instead of tens of thousands, which halves the time of reading a frame into new memory.
FloatBuffer AllocateFrame(std::size_t length);

// Asks for transparent huge pages behind the whole huge pages of a fresh, untouched block (a hint, as above).
void AdviseHugePages(void* data, std::size_t bytes);

} // namespace halvorn
