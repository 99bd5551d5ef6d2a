/*
 * Replaces refused characters one for one with "_", so a result has as many bytes as its text and
 * an empty text stays empty.
 */
#include "common/FileNameText.h"

namespace halvorn {

bool RefusedInFileNames(char c) {
    // Made unsigned first: where char is signed, the bytes of a UTF-8 letter are negative and
    // would pass for control characters.
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f || std::string_view("\"<>|:*?\\/").find(c) != std::string_view::npos;
}

std::string FileNameText(std::string_view text, FileNameSpaces spaces) {
    std::string name(text);
    for (char& c : name) {
        if (RefusedInFileNames(c) || (spaces == FileNameSpaces::Underscored && c == ' ')) {
            c = '_';
        }
    }
    return name;
}

} // namespace halvorn
