#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace halvorn {

// A fresh folder name under the temporary folder (TMPDIR): the prefix followed by 12 random lower-case hexadecimal
// digits. Nothing is created; two calls practically never give the same name.
std::filesystem::path NewScratchFolderName(std::string_view prefix);
// The same name under another folder.
std::filesystem::path NewScratchFolderName(const std::filesystem::path& parent, std::string_view prefix);

// The prefix followed by 12 random lower-case hexadecimal digits: the name part of a scratch folder, also used
// alone where a run needs a name of its own.
std::string NewScratchName(std::string_view prefix);

} // namespace halvorn
