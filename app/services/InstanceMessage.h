#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::app {

// The message a later start of the program sends to the running one: its sign-in link (if any) on the first line,
// then the full paths of its files, each line ended by CR LF, UTF-8, ended by closing the connection. The reader
// takes any line end (CR LF, LF or CR) and skips a byte-order mark. A message is bounded so that a stray or hostile
// writer cannot make the program hold or route an unlimited amount of text.
class InstanceMessage {
public:
    static constexpr std::size_t MaxBytes = 1024 * 1024;
    static constexpr std::size_t MaxLines = 10000;

    // The message's bytes for the items, in order.
    static std::string Compose(const std::vector<std::string>& items);

    // The lines of a received message that are not blank, or none when it holds more than MaxLines lines.
    static std::optional<std::vector<std::string>> Lines(std::string_view bytes);
};

} // namespace halvorn::app
