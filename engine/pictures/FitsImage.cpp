/*
 * Looks header values up through lists of alias keywords and runs a picture's release action.
 */
#include "pictures/FitsImage.h"

#include "common/InvariantNumber.h"

namespace halvorn {

std::optional<std::string> FitsImage::Get(std::initializer_list<std::string_view> keywords) const {
    for (const auto keyword : keywords) {
        const auto found = Header.find(keyword);
        if (found != Header.end() && !found->second.empty()) {
            return found->second;
        }
    }
    return std::nullopt;
}

std::optional<double> FitsImage::GetDouble(std::initializer_list<std::string_view> keywords) const {
    const auto text = Get(keywords);
    if (!text) {
        return std::nullopt;
    }
    return ParseInvariantDouble(*text);
}

void FitsImage::Release() {
    auto action = std::move(ReleaseAction);
    // A moved-from std::function is left unspecified, so the member is cleared by hand; a second
    // Release, even from inside the action, finds nothing to run.
    ReleaseAction = nullptr;
    if (action) {
        action(*this);
    }
}

} // namespace halvorn
