#pragma once

#include <array>
#include <cstddef>

namespace tarnwick {

// The index space of one launch: 1 or 2 dimensions, and the group size of an explicitly grouped kernel (zero when
// the layer chooses the grouping). A grouped extent is a whole number of groups in each dimension.
struct LaunchExtent {
    int Dimensions = 1;
    std::array<std::size_t, 2> Global{0, 1};
    std::array<std::size_t, 2> Group{0, 0};

    static LaunchExtent Linear(std::size_t count) { return {1, {count, 1}, {0, 0}}; }
    static LaunchExtent Plane(std::size_t width, std::size_t height) { return {2, {width, height}, {0, 0}}; }
    static LaunchExtent LinearGroups(std::size_t groups, std::size_t groupSize) {
        return {1, {groups * groupSize, 1}, {groupSize, 1}};
    }
    static LaunchExtent PlaneGroups(std::size_t groupsX, std::size_t groupsY, std::size_t sizeX, std::size_t sizeY) {
        return {2, {groupsX * sizeX, groupsY * sizeY}, {sizeX, sizeY}};
    }

    bool Grouped() const { return Group[0] != 0; }
    std::size_t Count() const { return Global[0] * Global[1]; }
};

} // namespace tarnwick
