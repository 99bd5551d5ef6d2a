#include "WorkItems.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>

#if !defined(__x86_64__)
#include <boost/context/detail/fcontext.hpp>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace tarnwick {

namespace {

// Kernels keep their local arrays in per-thread storage, so a work item's stack holds only its scalars.
constexpr std::size_t FiberStackBytes = 16 * 1024;
constexpr std::uintptr_t StackAlignment = 16;

#if defined(__x86_64__)
// Saves the callee-saved registers on the current stack, stores its pointer in *from and continues on the stack `to`
// saved the same way. Boost.Context's switch also saves and restores the floating-point control words, whose
// serialising loads made up four fifths of a switch; kernels never change them, so this switch leaves them alone.
extern "C" void TarnwickSwitchStack(void** from, void* to);
asm(R"(
    .text
    .p2align 4
    .globl TarnwickSwitchStack
    .hidden TarnwickSwitchStack
    .type TarnwickSwitchStack, @function
TarnwickSwitchStack:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size TarnwickSwitchStack, .-TarnwickSwitchStack
)");

void SwitchTo(void** from, void* to) {
    TarnwickSwitchStack(from, to);
}

// A new stack laid out as TarnwickSwitchStack leaves a suspended one: six zeroed registers, then `entry` as the
// return address, then an empty slot standing for entry's own return address (entry never returns).
void* PrepareStack(char* stack, std::size_t bytes, void (*entry)()) {
    auto top = reinterpret_cast<std::uintptr_t>(stack + bytes) & ~(StackAlignment - 1);
    auto* slots = reinterpret_cast<void**>(top) - 8;
    for (int i = 0; i < 6; ++i) {
        slots[i] = nullptr;
    }
    slots[6] = reinterpret_cast<void*>(entry);
    slots[7] = nullptr;
    return slots;
}
#else
namespace context = boost::context::detail;

// Boost.Context hands the suspended side to the resumed one, which stores it where the switch asked.
void SwitchTo(void** from, void* to) {
    const auto back = context::jump_fcontext(static_cast<context::fcontext_t>(to), from);
    *static_cast<void**>(back.data) = back.fctx;
}

thread_local void (*t_entry)() = nullptr;

void BoostEntry(context::transfer_t from) {
    *static_cast<void**>(from.data) = from.fctx;
    t_entry();
}

void* PrepareStack(char* stack, std::size_t bytes, void (*entry)()) {
    t_entry = entry;
    return context::make_fcontext(stack + bytes, bytes, BoostEntry);
}
#endif

struct Fiber {
    void* Sp = nullptr;
    std::unique_ptr<char[]> Stack;
    // The item the fiber runs now.
    std::size_t Item = 0;
    bool Done = false;
    // Until it first waits at a barrier, a fiber goes on to the next item not yet started when its item ends.
    bool Chaining = false;
};

// The groups one thread runs, one at a time; fibers and their stacks are kept for the next group.
struct GroupScheduler {
    void* MainSp = nullptr;
    std::vector<Fiber> Fibers;
    // Fibers taken by the group, the one running and the group's first item not yet started.
    std::size_t Started = 0;
    std::size_t Current = 0;
    std::size_t NextItem = 0;
    std::size_t Count = 0;
    WorkItem Group;
    bool InGroup = false;
    const std::function<void()>* Body = nullptr;
    // The thread's own stack, for the address sanitizer's bookkeeping of the switches.
    const void* MainBottom = nullptr;
    std::size_t MainBytes = 0;
};

thread_local GroupScheduler t_scheduler;

// Points the index functions at the group's item `index`.
void EnterItem(const GroupScheduler& scheduler, std::size_t index) {
    auto& item = CurrentWorkItem();
    const std::size_t columns = scheduler.Group.LocalSize[0];
    item.LocalId[0] = index % columns;
    item.LocalId[1] = index / columns;
    item.GlobalId[0] = scheduler.Group.GlobalId[0] + item.LocalId[0];
    item.GlobalId[1] = scheduler.Group.GlobalId[1] + item.LocalId[1];
}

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

[[noreturn]] void FiberEntry() {
    auto& scheduler = t_scheduler;
    FinishSwitch(nullptr, &scheduler.MainBottom, &scheduler.MainBytes);
    for (;;) {
        (*scheduler.Body)();
        // The fiber list is never resized during a group, but a reference is not held across a switch either.
        auto& fiber = scheduler.Fibers[scheduler.Current];
        if (!fiber.Chaining || scheduler.NextItem == scheduler.Count) {
            break;
        }
        fiber.Item = scheduler.NextItem++;
        EnterItem(scheduler, fiber.Item);
    }
    auto& fiber = scheduler.Fibers[scheduler.Current];
    fiber.Done = true;
    // The fiber's stack frames are gone for good: it is never resumed again.
    StartSwitch(nullptr, scheduler.MainBottom, scheduler.MainBytes);
    SwitchTo(&fiber.Sp, scheduler.MainSp);
    __builtin_unreachable();
}

void Resume(GroupScheduler& scheduler, std::size_t fiberIndex) {
    auto& fiber = scheduler.Fibers[fiberIndex];
    scheduler.Current = fiberIndex;
    EnterItem(scheduler, fiber.Item);
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, fiber.Stack.get(), FiberStackBytes);
    SwitchTo(&scheduler.MainSp, fiber.Sp);
    FinishSwitch(fakeStack, nullptr, nullptr);
}

} // namespace

constinit thread_local WorkItem detail::CurrentItem;

void RunGroup(const WorkItem& group, const std::function<void()>& body) {
    auto& scheduler = t_scheduler;
    assert(!scheduler.InGroup);
    scheduler.Count = group.LocalSize[0] * group.LocalSize[1];
    if (scheduler.Fibers.size() < scheduler.Count) {
        scheduler.Fibers.resize(scheduler.Count);
    }
    scheduler.Group = group;
    scheduler.Body = &body;
    scheduler.InGroup = true;
    scheduler.Started = 0;
    scheduler.NextItem = 0;
    CurrentWorkItem() = group;
    // The first round: a fiber takes the next item not yet started and runs on through the items after it until
    // one waits at a barrier, so a group that never waits costs one switch and not one per item.
    while (scheduler.NextItem < scheduler.Count) {
        const std::size_t index = scheduler.Started++;
        auto& fiber = scheduler.Fibers[index];
        if (!fiber.Stack) {
            fiber.Stack = std::make_unique<char[]>(FiberStackBytes);
        }
        fiber.Item = scheduler.NextItem++;
        fiber.Done = false;
        fiber.Chaining = true;
        fiber.Sp = PrepareStack(fiber.Stack.get(), FiberStackBytes, FiberEntry);
        Resume(scheduler, index);
    }
    // Round after round, every item waiting at a barrier runs up to its next barrier or its end; fibers were taken
    // in item order, so items keep their order.
    bool waiting = true;
    while (waiting) {
        waiting = false;
        for (std::size_t index = 0; index < scheduler.Started; ++index) {
            if (!scheduler.Fibers[index].Done) {
                Resume(scheduler, index);
                waiting = waiting || !scheduler.Fibers[index].Done;
            }
        }
    }
    scheduler.InGroup = false;
}

void GroupBarrier() {
    auto& scheduler = t_scheduler;
    if (!scheduler.InGroup) {
        return;
    }
    auto& fiber = scheduler.Fibers[scheduler.Current];
    fiber.Chaining = false;
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, scheduler.MainBottom, scheduler.MainBytes);
    SwitchTo(&fiber.Sp, scheduler.MainSp);
    FinishSwitch(fakeStack, &scheduler.MainBottom, &scheduler.MainBytes);
}

} // namespace tarnwick
