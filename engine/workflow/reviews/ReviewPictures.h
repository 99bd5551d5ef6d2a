#pragma once

#include "pictures/PreviewImage.h"

#include <memory>
#include <string>

namespace halvorn {

// The two pictures a review shows side by side. Equal when both sides are the same two picture objects: a session
// that shows its before picture on both sides hands out that one object twice.
struct ReviewPictures {
    std::shared_ptr<const PreviewImage> After;
    std::shared_ptr<const PreviewImage> Before;

    bool operator==(const ReviewPictures&) const = default;
    std::string ToString() const;
};

} // namespace halvorn
