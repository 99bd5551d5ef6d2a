/*
 * Turns a pair of review pictures into text, writing "none" for a side whose pointer is null
 * instead of dereferencing it.
 */
#include "workflow/reviews/ReviewPictures.h"

#include <fmt/format.h>

namespace halvorn {
namespace {

std::string TextOf(const std::shared_ptr<const PreviewImage>& picture) {
    return picture ? picture->ToString() : std::string("none");
}

} // namespace

std::string ReviewPictures::ToString() const {
    return fmt::format("ReviewPictures {{ After = {}, Before = {} }}", TextOf(After), TextOf(Before));
}

} // namespace halvorn
