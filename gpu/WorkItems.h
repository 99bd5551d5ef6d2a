#pragma once

#include <cstddef>
#include <functional>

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
// The work item running on this thread now. An object and not a pointer to one: a launch loop that sets the index
// and then runs an inlined kernel lets the compiler hand the index over in a register.
extern constinit thread_local WorkItem CurrentItem;
} // namespace detail

// Inline, so that a kernel's index functions cost a load and not a call per item.
inline WorkItem& CurrentWorkItem() {
    return detail::CurrentItem;
}

// Runs the items of one group on this thread in their order, on small stacks of their own, switching between them
// at every barrier so that all items reach a barrier before any passes it; items run one after another on one
// stack until one waits. `group` holds the group's figures and, as its
// GlobalId, the first item's; each item gets its local and global indices as it is switched in. Without a group
// (automatic grouping) a barrier does nothing.
void RunGroup(const WorkItem& group, const std::function<void()>& body);
void GroupBarrier();

} // namespace tarnwick
