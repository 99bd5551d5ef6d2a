#include "pictures/FitsHeader.h"

#include <algorithm>

namespace halvorn {

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

bool HeaderKeyOrder::operator()(std::string_view left, std::string_view right) const {
    if (!IgnoreCase) {
        return left < right;
    }
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(), [](char a, char b) {
        return static_cast<unsigned char>(FoldAscii(a)) < static_cast<unsigned char>(FoldAscii(b));
    });
}

} // namespace halvorn
