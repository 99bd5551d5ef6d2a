#include "gpu/WorkItems.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <tuple>
#include <vector>

namespace tarnwick {
namespace {

// What one item saw between two barriers: the phase it was in and its indices.
struct Visit {
    int Phase;
    std::size_t LocalX;
    std::size_t LocalY;
    std::size_t GlobalX;
    std::size_t GlobalY;

    bool operator==(const Visit&) const = default;
};

struct GroupCase {
    std::size_t Columns;
    std::size_t Rows;
    int Barriers;
};

// Every item logs itself, waits at the case's barriers and logs itself again after each one.
std::vector<Visit> RunLoggedGroup(const GroupCase& groupCase, std::size_t groupX, std::size_t groupY) {
    WorkItem group;
    group.LocalSize[0] = groupCase.Columns;
    group.LocalSize[1] = groupCase.Rows;
    group.GroupId[0] = groupX;
    group.GroupId[1] = groupY;
    group.GlobalId[0] = groupX * groupCase.Columns;
    group.GlobalId[1] = groupY * groupCase.Rows;
    std::vector<Visit> log;
    const std::function<void()> body = [&] {
        for (int phase = 0;; ++phase) {
            const auto& item = CurrentWorkItem();
            log.push_back({phase, item.LocalId[0], item.LocalId[1], item.GlobalId[0], item.GlobalId[1]});
            if (phase == groupCase.Barriers) {
                return;
            }
            GroupBarrier();
        }
    };
    RunGroup(group, body);
    return log;
}

// Items run in their order, and all reach a barrier before any passes it; a group without barriers runs through
// in order too. Two groups in a row reuse the thread's fibers with the second group's indices.
TEST(WorkItems, GroupItemsMeetAtEveryBarrierInTheirOrder) {
    const std::vector<GroupCase> cases = {{4, 1, 0}, {3, 2, 2}, {16, 16, 1}, {256, 1, 3}, {1, 1, 2}};
    for (const auto& groupCase : cases) {
        for (const auto& [groupX, groupY] : {std::tuple<std::size_t, std::size_t>{0, 0}, {2, 5}}) {
            std::vector<Visit> expected;
            for (int phase = 0; phase <= groupCase.Barriers; ++phase) {
                for (std::size_t y = 0; y < groupCase.Rows; ++y) {
                    for (std::size_t x = 0; x < groupCase.Columns; ++x) {
                        expected.push_back({phase, x, y, groupX * groupCase.Columns + x, groupY * groupCase.Rows + y});
                    }
                }
            }
            EXPECT_EQ(RunLoggedGroup(groupCase, groupX, groupY), expected)
                << groupCase.Columns << "x" << groupCase.Rows << " items, " << groupCase.Barriers << " barriers, group "
                << groupX << "," << groupY;
        }
    }
}

} // namespace
} // namespace tarnwick
