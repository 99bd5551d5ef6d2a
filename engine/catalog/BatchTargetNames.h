#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvorn {

// Catalogue designations in any of their usual spellings ("sharpless 155", "Sh2-155", "ngc0224", "M 031"),
// brought to one spelling ("Sh2-155", "NGC 224", "M31"). Pure text functions, safe on any thread.
class BatchTargetNames {
public:
    // The designation the text starts with, when what follows it is no frame or processing word.
    static std::optional<std::string> AsCatalogueDesignation(std::string_view text);
    static bool IsJunkDesignationTail(std::string_view tail);
    static bool IsFrameOrProcessingToken(std::string_view word);
    // Whether what follows the designation in the text may stand after it (a name, a panel), not a frame word.
    static bool AllowsDesignationTail(std::string_view text, std::string_view designation);
    // The text without blanks, tabs, "-", "." and "_".
    static std::string StripSeparators(std::string_view text);
};

} // namespace halvorn
