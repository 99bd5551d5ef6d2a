#pragma once

#include <string>

namespace halvorn {

struct SessionFacts;
struct NumberCulture;

// A session's exposure: the most common light exposure rounded to 0.1 s (the first met on a tie), and its label for
// the user ("300 s", "0.2 s"; "unknown exposure" with 0 s when no frame says).
struct ExposureLabel {
    double Seconds = 0;
    std::string Label{};

    bool operator==(const ExposureLabel&) const = default;
    std::string ToString() const;
};

ExposureLabel ExposureLabelOf(const SessionFacts& session, const NumberCulture& culture);

} // namespace halvorn
