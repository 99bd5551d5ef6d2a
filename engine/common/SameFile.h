#pragma once

#include <filesystem>

namespace halvorn {

// True when two paths name one file: the same file on disk (links and ".." included), or, for files not yet there,
// the same path once made absolute and normal. Used to refuse an output that would replace an input.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

} // namespace halvorn
