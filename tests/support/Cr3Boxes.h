#pragma once

#include <cstddef>
#include <string>

namespace halvorn::testing {

// Canon CR3 files built box by box (ISO base media boxes), to give the RAW decoder damaged ones.

// A box: its 32-bit size, its four-letter type, its payload.
std::string Box(const std::string& type, const std::string& payload);

// A box whose size field says 1 (a 64-bit size follows, here zero) over `payloadBytes` bytes: LibRaw loops for
// ever on a CR3 whose handler or free box is sized so.
std::string BoxSizedOne(const std::string& type, std::size_t payloadBytes);

// A CR3 file: its file-type box and the movie box holding `movie`.
std::string Cr3(const std::string& movie);

} // namespace halvorn::testing
