#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace halvorn::app {

// What a piece of background work ended with: its value, "cancelled" (a stop was asked for before it ended, so
// the value no longer counts), or the user-facing message of the error it failed with.
template <typename T> class Outcome {
public:
    static Outcome Of(T value) { return Outcome(std::in_place_index<0>, std::move(value)); }
    static Outcome Cancelled() { return Outcome(std::in_place_index<1>, CancelledMark{}); }
    static Outcome Failed(std::string message) { return Outcome(std::in_place_index<2>, Failure{std::move(message)}); }

    bool HasValue() const { return m_state.index() == 0; }
    bool IsCancelled() const { return m_state.index() == 1; }
    bool IsFailed() const { return m_state.index() == 2; }

    const T& Value() const& {
        assert(HasValue());
        return std::get<0>(m_state);
    }
    T& Value() & {
        assert(HasValue());
        return std::get<0>(m_state);
    }

    const std::string& Error() const {
        assert(IsFailed());
        return std::get<2>(m_state).Message;
    }

private:
    struct CancelledMark {};
    struct Failure {
        std::string Message;
    };

    template <std::size_t Index, typename Arg>
    Outcome(std::in_place_index_t<Index> index, Arg&& arg) : m_state(index, std::forward<Arg>(arg)) {}

    std::variant<T, CancelledMark, Failure> m_state;
};

} // namespace halvorn::app
