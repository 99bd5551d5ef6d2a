#include "WorkItems.h"

#include <boost/context/detail/fcontext.hpp>
#include <cassert>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tarnwick {

namespace {

// Kernels keep their local arrays in per-thread storage, so a work item's stack holds only its scalars.
constexpr std::size_t FiberStackBytes = 16 * 1024;

namespace context = boost::context::detail;

// Boost.Context's switch saves only the callee-saved registers, without the signal mask system call of
// swapcontext, which made a barrier cost a thousand times more than the work between two.
struct Fiber {
    context::fcontext_t Context = nullptr;
    std::unique_ptr<char[]> Stack;
    bool Done = false;
};

// The groups one thread runs, one at a time; fibers and their stacks are kept for the next group.
struct GroupScheduler {
    context::fcontext_t Main = nullptr;
    std::vector<Fiber> Fibers;
    std::size_t Current = 0;
    bool InGroup = false;
    const std::function<void()>* Body = nullptr;
    // The thread's own stack, for the address sanitizer's bookkeeping of the switches.
    const void* MainBottom = nullptr;
    std::size_t MainBytes = 0;
};

thread_local GroupScheduler t_scheduler;

// The address sanitizer must be told of every stack switch; elsewhere these do nothing.
void StartSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_start_switch_fiber(fakeStack, bottom, bytes);
#endif
}

void FinishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** fromBottom,
                  [[maybe_unused]] std::size_t* fromBytes) {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_finish_switch_fiber(fakeStack, fromBottom, fromBytes);
#endif
}

void FiberEntry(context::transfer_t from) {
    auto& scheduler = t_scheduler;
    scheduler.Main = from.fctx;
    FinishSwitch(nullptr, &scheduler.MainBottom, &scheduler.MainBytes);
    (*scheduler.Body)();
    scheduler.Fibers[scheduler.Current].Done = true;
    // The fiber's stack frames are gone for good: it is never resumed again.
    StartSwitch(nullptr, scheduler.MainBottom, scheduler.MainBytes);
    context::jump_fcontext(scheduler.Main, nullptr);
}

} // namespace

constinit thread_local WorkItem* detail::CurrentItem = nullptr;

void RunGroup(std::span<WorkItem> items, const std::function<void()>& body) {
    auto& scheduler = t_scheduler;
    assert(!scheduler.InGroup);
    if (scheduler.Fibers.size() < items.size()) {
        scheduler.Fibers.resize(items.size());
    }
    scheduler.Body = &body;
    scheduler.InGroup = true;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& fiber = scheduler.Fibers[i];
        if (!fiber.Stack) {
            fiber.Stack = std::make_unique<char[]>(FiberStackBytes);
        }
        fiber.Done = false;
        fiber.Context = context::make_fcontext(fiber.Stack.get() + FiberStackBytes, FiberStackBytes, FiberEntry);
    }
    // Round after round, every unfinished item runs up to its next barrier or its end.
    bool running = true;
    while (running) {
        running = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto& fiber = scheduler.Fibers[i];
            if (fiber.Done) {
                continue;
            }
            scheduler.Current = i;
            SetCurrentWorkItem(&items[i]);
            void* fakeStack = nullptr;
            StartSwitch(&fakeStack, fiber.Stack.get(), FiberStackBytes);
            fiber.Context = context::jump_fcontext(fiber.Context, nullptr).fctx;
            FinishSwitch(fakeStack, nullptr, nullptr);
            running = running || !fiber.Done;
        }
    }
    scheduler.InGroup = false;
    SetCurrentWorkItem(nullptr);
}

void GroupBarrier() {
    auto& scheduler = t_scheduler;
    if (!scheduler.InGroup) {
        return;
    }
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, scheduler.MainBottom, scheduler.MainBytes);
    scheduler.Main = context::jump_fcontext(scheduler.Main, nullptr).fctx;
    FinishSwitch(fakeStack, &scheduler.MainBottom, &scheduler.MainBytes);
}

} // namespace tarnwick
