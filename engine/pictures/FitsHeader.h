#pragma once

#include <map>
#include <string>
#include <string_view>

namespace halvorn {

// Orders header keywords either exactly or ignoring ASCII case. FITS, TIFF and XISF headers ignore case; camera
// RAW and ordinary-picture headers compare exactly.
struct HeaderKeyOrder {
    bool IgnoreCase = true;
    using is_transparent = void;

    bool operator()(std::string_view left, std::string_view right) const;
};

// A picture's header: keyword to cleaned value text.
using FitsHeader = std::map<std::string, std::string, HeaderKeyOrder>;

inline FitsHeader MakeCaseInsensitiveHeader() { return FitsHeader(HeaderKeyOrder{.IgnoreCase = true}); }
inline FitsHeader MakeExactHeader() { return FitsHeader(HeaderKeyOrder{.IgnoreCase = false}); }

} // namespace halvorn
