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
// Stack tops a whole number of pages apart fall into the same cache sets, so the items of a group evicted each
// other's saved registers at every switch: each fiber's top is moved down by its own number of cache lines.
constexpr std::size_t CacheLineBytes = 64;
constexpr std::size_t SkewSteps = 4096 / CacheLineBytes;
constexpr std::size_t FiberBlockBytes = FiberStackBytes + SkewSteps * CacheLineBytes;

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

void (*t_entry)() = nullptr;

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
    std::unique_ptr<char[]> Block;
    // FiberStackBytes inside the block, ending at this fiber's skewed top.
    char* Stack = nullptr;
    bool Done = false;
};

// The groups one thread runs, one at a time; fibers and their stacks are kept for the next group.
struct GroupScheduler {
    void* MainSp = nullptr;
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

[[noreturn]] void FiberEntry() {
    auto& scheduler = t_scheduler;
    FinishSwitch(nullptr, &scheduler.MainBottom, &scheduler.MainBytes);
    (*scheduler.Body)();
    auto& fiber = scheduler.Fibers[scheduler.Current];
    fiber.Done = true;
    // The fiber's stack frames are gone for good: it is never resumed again.
    StartSwitch(nullptr, scheduler.MainBottom, scheduler.MainBytes);
    SwitchTo(&fiber.Sp, scheduler.MainSp);
    __builtin_unreachable();
}

} // namespace

constinit thread_local WorkItem detail::CurrentItem;

void RunGroup(const WorkItem& group, const std::function<void()>& body) {
    auto& scheduler = t_scheduler;
    assert(!scheduler.InGroup);
    const std::size_t columns = group.LocalSize[0];
    const std::size_t count = columns * group.LocalSize[1];
    if (scheduler.Fibers.size() < count) {
        scheduler.Fibers.resize(count);
    }
    scheduler.Body = &body;
    scheduler.InGroup = true;
    auto& item = CurrentWorkItem();
    item = group;
    for (std::size_t i = 0; i < count; ++i) {
        auto& fiber = scheduler.Fibers[i];
        if (!fiber.Block) {
            fiber.Block = std::make_unique<char[]>(FiberBlockBytes);
            // Skews 5 lines apart from one fiber to the next visit every cache set of a page.
            fiber.Stack = fiber.Block.get() + (i * 5 % SkewSteps) * CacheLineBytes;
        }
        fiber.Done = false;
        fiber.Sp = PrepareStack(fiber.Stack, FiberStackBytes, FiberEntry);
    }
    // Round after round, every unfinished item runs up to its next barrier or its end.
    bool running = true;
    while (running) {
        running = false;
        std::size_t localX = 0;
        std::size_t localY = 0;
        for (std::size_t i = 0; i < count; ++i, ++localX) {
            if (localX == columns) {
                localX = 0;
                ++localY;
            }
            auto& fiber = scheduler.Fibers[i];
            if (fiber.Done) {
                continue;
            }
            scheduler.Current = i;
            item.LocalId[0] = localX;
            item.LocalId[1] = localY;
            item.GlobalId[0] = group.GlobalId[0] + localX;
            item.GlobalId[1] = group.GlobalId[1] + localY;
            void* fakeStack = nullptr;
            StartSwitch(&fakeStack, fiber.Stack, FiberStackBytes);
            SwitchTo(&scheduler.MainSp, fiber.Sp);
            FinishSwitch(fakeStack, nullptr, nullptr);
            running = running || !fiber.Done;
        }
    }
    scheduler.InGroup = false;
}

void GroupBarrier() {
    auto& scheduler = t_scheduler;
    if (!scheduler.InGroup) {
        return;
    }
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, scheduler.MainBottom, scheduler.MainBytes);
    SwitchTo(&scheduler.Fibers[scheduler.Current].Sp, scheduler.MainSp);
    FinishSwitch(fakeStack, &scheduler.MainBottom, &scheduler.MainBytes);
}

} // namespace tarnwick
