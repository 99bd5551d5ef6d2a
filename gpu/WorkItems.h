#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace tarnwick {

// The indices one work item of a processor launch sees.
struct WorkItem {
    std::size_t GlobalId[2] = {0, 0};
    std::size_t LocalId[2] = {0, 0};
    std::size_t GroupId[2] = {0, 0};
    std::size_t GlobalSize[2] = {1, 1};
    std::size_t LocalSize[2] = {1, 1};
    std::size_t GroupCount[2] = {1, 1};
};

// The work item running on this thread now.
WorkItem& CurrentWorkItem();
void SetCurrentWorkItem(WorkItem& item);

// Runs the items of one group on this thread, each on its own small stack, switching between them at every
// barrier so that all items reach a barrier before any passes it. Without a group (automatic grouping) a barrier
// does nothing.
void RunGroup(std::span<WorkItem> items, const std::function<void()>& body);
void GroupBarrier();

} // namespace tarnwick
