#pragma once

#include <string>
#include <string_view>

namespace halvorn {

// Whether some desktop's file system refuses the character in a file name: the control characters, DEL and
// " < > | : * ? \ /.
bool RefusedInFileNames(char c);

// What becomes of spaces in FileNameText: kept, or made "_" for names that shells and other programs take without
// quotes.
enum class FileNameSpaces { Kept, Underscored };

// The text with every character a file name cannot hold made "_", so that a name made from a target, a title or a
// typed stem can never lead into another folder.
std::string FileNameText(std::string_view text, FileNameSpaces spaces);

} // namespace halvorn
