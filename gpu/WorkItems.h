#pragma once

#include <cstddef>
#include <functional>
#include <span>

namespace tarnwick {

// The indices one work item of a processor launch sees. A launch without groups runs each row as one group.
struct WorkItem {
    std::size_t GlobalId[2] = {0, 0};
    std::size_t LocalId[2] = {0, 0};
    std::size_t GroupId[2] = {0, 0};
    std::size_t GlobalSize[2] = {1, 1};
    std::size_t LocalSize[2] = {1, 1};
    std::size_t GroupCount[2] = {1, 1};
};

namespace detail {
// The work item running on this thread now; null outside a launch.
extern constinit thread_local WorkItem* CurrentItem;
} // namespace detail

// Inline, so that a kernel's index functions cost a load and not a call per item.
inline WorkItem& CurrentWorkItem() { return *detail::CurrentItem; }
// Points the index functions at an item for the rest of a launch block; null when the block ends.
inline void SetCurrentWorkItem(WorkItem* item) { detail::CurrentItem = item; }

// Runs the items of one group on this thread, each on its own small stack, switching between them at every
// barrier so that all items reach a barrier before any passes it. Without a group (automatic grouping) a barrier
// does nothing.
void RunGroup(std::span<WorkItem> items, const std::function<void()>& body);
void GroupBarrier();

} // namespace tarnwick
