#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The short tags of the grading's reason and warning sentences ("Trailed 23%", "Soft 4.1″", "Cloud −12%") that
// the frame list shows beside each frame.
class ReasonTags {
public:
    static std::string Tag(std::string_view reason);
    // The distinct tags of the sentences, in order of first appearance, joined by " · ".
    static std::string Join(const std::vector<std::string>& reasons);
};

} // namespace halvorn::app
