#pragma once

#include <utility>

namespace halvorn::app {

// Sets a flag for the span of a scope and puts its old value back, also when the scope throws: the re-entrancy
// guards of the view models' loads.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag), m_was(std::exchange(flag, true)) {}
    ~ScopedFlag() { m_flag = m_was; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

} // namespace halvorn::app
