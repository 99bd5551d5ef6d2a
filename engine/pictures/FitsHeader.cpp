/*
 * Decides which header keywords count as one: with IgnoreCase set, case alone separates none.
 */
#include "pictures/FitsHeader.h"

#include "common/AsciiCase.h"

#include <algorithm>

namespace halvorn {

bool HeaderKeyOrder::operator()(std::string_view left, std::string_view right) const {
    if (!IgnoreCase) {
        return left < right;
    }
    return LessIgnoringCase(left, right);
}

} // namespace halvorn
