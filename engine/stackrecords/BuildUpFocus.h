#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace halvorn {

// The stack pixel the live build-up's detail crop is centred on. Shared between the caller, which may move it while
// a stack runs, and the stacker, which reads it afresh for every build-up step; both halves change together.
class BuildUpFocus {
public:
    struct Point {
        int X = 0; // stack column, pixels
        int Y = 0; // stack row, pixels

        bool operator==(const Point&) const = default;
    };

    BuildUpFocus() = default;
    explicit BuildUpFocus(Point point) { Set(point); }

    void Set(Point point) {
        m_packed.store((static_cast<std::uint64_t>(static_cast<std::uint32_t>(point.X)) << 32) |
                       static_cast<std::uint32_t>(point.Y));
    }
    Point Get() const {
        const std::uint64_t packed = m_packed.load();
        return Point{.X = static_cast<int>(static_cast<std::uint32_t>(packed >> 32)),
                     .Y = static_cast<int>(static_cast<std::uint32_t>(packed))};
    }

    // "BuildUpFocus { X = 10, Y = 20 }"
    std::string ToString() const;

private:
    std::atomic<std::uint64_t> m_packed{0};
};

} // namespace halvorn
