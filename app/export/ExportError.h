#pragma once

#include <stdexcept>

namespace halvorn::app {

// A picture that could not be saved: the encoder refused it or gave nothing back, or its format is not available
// in this build. The message is the sentence shown to the user.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace halvorn::app
