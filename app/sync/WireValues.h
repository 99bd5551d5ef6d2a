#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::app {

// A text of a service body. The service may send null for any text, also for those that start as "", and a body
// read and written again keeps that null, so every text can be absent.
using WireText = std::optional<std::string>;

// A moment as the service writes it: ISO 8601 extended form, a date or a date and time with an optional fraction of
// a second and an optional zone ("Z" or an offset). The program passes it through unread, so the text is kept as
// it came once the reader has checked its form.
struct WireDateTime {
    std::string Text;
};

// A map from a text to a count, in the body's order (a batch's items per state).
using WireCounts = std::vector<std::pair<std::string, std::int64_t>>;

} // namespace halvorn::app
