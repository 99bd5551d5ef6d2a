#pragma once

#include <exception>
#include <memory>

namespace halvorn {

// A value made by one call, or the error that call failed with. Held in a function-local static, it gives data
// built once per process: concurrent first users wait for the one build (the language guards the static's
// initialisation), and a failure is kept, so every later use throws the same error instead of building again
// (a static whose initialiser throws would be retried by the next caller).
template <typename T> class BuiltOnce {
public:
    template <typename Make> explicit BuiltOnce(Make make) {
        try {
            m_value = std::make_unique<const T>(make());
        } catch (const std::exception&) {
            m_error = std::current_exception();
        }
    }

    // The value, or the build's error thrown again.
    const T& Get() const {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return *m_value;
    }

private:
    std::unique_ptr<const T> m_value;
    std::exception_ptr m_error;
};

} // namespace halvorn
