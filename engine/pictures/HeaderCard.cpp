/*
 * Renders a card's three texts as one string; doubled braces print singly.
 */
#include "pictures/HeaderCard.h"

#include <fmt/format.h>

namespace halvorn {

std::string HeaderCard::ToString() const {
    return fmt::format("HeaderCard {{ Keyword = {}, Value = {}, Comment = {} }}", Keyword, Value, Comment);
}

} // namespace halvorn
