/*
 * Builds the display texts of records whose name parts may be null or blank.
 */
#include "sync/WireRecords.h"

#include <algorithm>
#include <cctype>

namespace halvorn::app {

namespace {

// The separator between telescope and camera: blank, U+00B7 MIDDLE DOT, blank.
constexpr std::string_view DisplaySeparator = " \u00B7 ";

bool IsBlank(const WireText& text) {
    // The lambda takes unsigned char because isspace is undefined for negative char values.
    return !text || std::all_of(text->begin(), text->end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

} // namespace

std::string Location::ToString() const {
    return Name.value_or("");
}

// With a blank name, telescope "T" and camera "C" give "T · C"; with a blank telescope the result
// is "C", without a separator.
std::string Equipment::DisplayName() const {
    if (!IsBlank(Name)) {
        return *Name;
    }
    std::string text;
    for (const WireText* part : {&Telescope, &Camera}) {
        if (IsBlank(*part)) {
            continue;
        }
        if (!text.empty()) {
            text += DisplaySeparator;
        }
        text += **part;
    }
    return text;
}

std::string Project::ToString() const {
    return Name.value_or("") + (Collaboration ? " (shared)" : "");
}

} // namespace halvorn::app
