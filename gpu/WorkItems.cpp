#include "WorkItems.h"

#include <cassert>
#include <memory>
#include <ucontext.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tarnwick {

namespace {

// Kernels keep their local arrays in per-thread storage, so a work item's stack holds only its scalars.
constexpr std::size_t FiberStackBytes = 64 * 1024;

struct Fiber {
    ucontext_t Context{};
    std::unique_ptr<char[]> Stack;
    bool Done = false;
};

// The groups one thread runs, one at a time; fibers and their stacks are kept for the next group.
struct GroupScheduler {
    ucontext_t Main{};
    std::vector<Fiber> Fibers;
    std::size_t Current = 0;
    bool InGroup = false;
    const std::function<void()>* Body = nullptr;
    // The thread's own stack, for the address sanitizer's bookkeeping of the switches.
    const void* MainBottom = nullptr;
    std::size_t MainBytes = 0;
};

thread_local WorkItem t_defaultItem;
thread_local WorkItem* t_currentItem = &t_defaultItem;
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

void FiberEntry() {
    auto& scheduler = t_scheduler;
    FinishSwitch(nullptr, &scheduler.MainBottom, &scheduler.MainBytes);
    (*scheduler.Body)();
    scheduler.Fibers[scheduler.Current].Done = true;
    // Returning switches to Main through uc_link, and this fiber's stack frames are gone for good.
    StartSwitch(nullptr, scheduler.MainBottom, scheduler.MainBytes);
}

} // namespace

WorkItem& CurrentWorkItem() { return *t_currentItem; }

void SetCurrentWorkItem(WorkItem& item) { t_currentItem = &item; }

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
        getcontext(&fiber.Context);
        fiber.Context.uc_stack.ss_sp = fiber.Stack.get();
        fiber.Context.uc_stack.ss_size = FiberStackBytes;
        fiber.Context.uc_link = &scheduler.Main;
        makecontext(&fiber.Context, FiberEntry, 0);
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
            t_currentItem = &items[i];
            void* fakeStack = nullptr;
            StartSwitch(&fakeStack, fiber.Stack.get(), FiberStackBytes);
            swapcontext(&scheduler.Main, &fiber.Context);
            FinishSwitch(fakeStack, nullptr, nullptr);
            running = running || !fiber.Done;
        }
    }
    scheduler.InGroup = false;
    t_currentItem = &t_defaultItem;
}

void GroupBarrier() {
    auto& scheduler = t_scheduler;
    if (!scheduler.InGroup) {
        return;
    }
    auto& fiber = scheduler.Fibers[scheduler.Current];
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, scheduler.MainBottom, scheduler.MainBytes);
    swapcontext(&fiber.Context, &scheduler.Main);
    FinishSwitch(fakeStack, &scheduler.MainBottom, &scheduler.MainBytes);
}

} // namespace tarnwick
