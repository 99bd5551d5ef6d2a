// What ThreadSanitizer cannot see of oneTBB in the thread-checking build, told to it. oneTBB's scheduler lives in
// Debian's uninstrumented libtbb: a task spawned on one thread and stolen by another, and a join that waits for the
// workers, synchronise through atomics inside that library, so the checker sees none of it and reports every
// parallel loop (a correct ten-line loop gave some 400 reports). Suppressing libtbb's frames would hide the races
// that matter most, those between the bodies of our own loops, since every body runs below those frames.
//
// Instead, the entry points of libtbb that our code calls are interposed here (a program's own definition wins over
// the shared library's, which dlsym(RTLD_NEXT) then reaches) and each hand-off becomes a release and an acquire:
// - a spawned or enqueued task is marked (Handed, below): the spawning thread releases on it, the thread that runs
//   it acquires before the task's own execute starts;
// - a join acquires on the wait's counter, on which every finishing task released (that release is header code of
//   oneTBB, compiled into our programs and so seen);
// - a task_arena::execute that runs its function on a worker releases before and acquires after the function;
// - the task memory pool releases a block when it is given back and acquires it when it is handed out again;
// - cache-aligned memory (per-thread values, concurrent vectors and the chunks of the task pool, which libtbb also
//   takes through this entry point) comes from the C library, whose blocks the checker follows, instead of oneTBB's
//   own allocator, whose reuse of a block between threads it cannot see. A chunk is freed unchecked: the pool hands
//   its tasks between threads inside libtbb before the chunk goes.
// The checker then orders exactly what oneTBB orders, and a race between two loop bodies is still a race.
#include <oneapi/tbb/cache_aligned_allocator.h>
#include <oneapi/tbb/detail/_small_object_pool.h>
#include <oneapi/tbb/detail/_task.h>
#include <oneapi/tbb/detail/_utils.h>
#include <oneapi/tbb/task_arena.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace tbb::detail::r1 {
namespace {

// libtbb's own definition of an interposed entry point, by its mangled name; a missing one is a build of oneTBB
// this file does not know, where going on would hide or invent races.
template <typename Function>
Function Next(const char* name) {
    void* next = dlsym(RTLD_NEXT, name);
    if (next == nullptr) {
        std::fprintf(stderr, "The thread-checking build cannot find %s in libtbb\n", name);
        std::abort();
    }
    return reinterpret_cast<Function>(next);
}

// The reference count every finishing task of a wait releases on (wait_context: a version word, then the count).
void* CounterOf(d1::wait_context& wait) {
    static_assert(sizeof(d1::wait_context) == 2 * sizeof(std::uint64_t), "another layout of oneTBB's wait_context");
    return reinterpret_cast<char*>(&wait) + sizeof(std::uint64_t);
}

// A spawned task is marked by swapping its virtual table for a copy whose execute and cancel first acquire, then
// put the task's own table back and run its own function: the scheduler carries the very task it was given, and a
// later call (the scheduler may offer a task once more to cancel it) goes straight to the task's own function. A
// copy is made once per task type and kept for the life of the program. The Itanium layout of a task's table is
// the offset to top and the type information before its address point, then the two destructors, execute and
// cancel; the copy keeps the task's own table in the word before those.
using Execute = d1::task* (*)(d1::task*, d1::execution_data&);
constexpr std::ptrdiff_t ExecuteSlot = 2;
constexpr std::ptrdiff_t CancelSlot = 3;
constexpr std::size_t SlotsBefore = 3; // the own table, the offset to top, the type information
constexpr std::size_t SlotsAfter = 4;  // the two destructors, execute, cancel

void** TableOf(d1::task* task) {
    return *reinterpret_cast<void***>(task);
}

void SetTable(d1::task* task, void** table) {
    *reinterpret_cast<void***>(task) = table;
}

// Puts the task's own table back after the acquire and hands back its function of that slot.
Execute Arrive(d1::task* task, std::ptrdiff_t slot) {
    __tsan_acquire(task);
    void** own = static_cast<void**>(TableOf(task)[-static_cast<std::ptrdiff_t>(SlotsBefore)]);
    SetTable(task, own);
    return reinterpret_cast<Execute>(own[slot]);
}

d1::task* ExecuteHanded(d1::task* task, d1::execution_data& data) {
    return Arrive(task, ExecuteSlot)(task, data);
}

d1::task* CancelHanded(d1::task* task, d1::execution_data& data) {
    return Arrive(task, CancelSlot)(task, data);
}

void** HandedTable(void** own) {
    thread_local void** lastOwn = nullptr;
    thread_local void** lastHanded = nullptr;
    if (own == lastOwn) {
        return lastHanded;
    }
    static std::mutex lock;
    static std::map<void**, std::unique_ptr<void*[]>> tables;
    const std::scoped_lock locked(lock);
    auto& handed = tables[own];
    if (!handed) {
        handed = std::make_unique<void*[]>(SlotsBefore + SlotsAfter);
        handed[0] = own;
        handed[1] = own[-2];
        handed[2] = own[-1];
        handed[3] = own[0];
        handed[4] = own[1];
        handed[5] = reinterpret_cast<void*>(&ExecuteHanded);
        handed[6] = reinterpret_cast<void*>(&CancelHanded);
    }
    lastOwn = own;
    lastHanded = handed.get() + SlotsBefore;
    return lastHanded;
}

d1::task& Handed(d1::task& task) {
    SetTable(&task, HandedTable(TableOf(&task)));
    __tsan_release(&task);
    return task;
}

class ReleaseOnExit {
public:
    explicit ReleaseOnExit(void* address) : m_address(address) {}
    ReleaseOnExit(const ReleaseOnExit&) = delete;
    ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
    ~ReleaseOnExit() { __tsan_release(m_address); }

private:
    void* m_address;
};

// A task_arena::execute function, which may run on a worker of that arena while the caller waits.
class HandedFunction final : public d1::delegate_base {
public:
    explicit HandedFunction(d1::delegate_base& function) : m_function(function) {}

    bool operator()() const override {
        __tsan_acquire(Address());
        const ReleaseOnExit done(Address());
        return m_function();
    }
    void* Address() const { return const_cast<HandedFunction*>(this); }

private:
    d1::delegate_base& m_function;
};

// Acquires when it goes out of scope, so that a join that ends in a task's exception is told too.
class AcquireOnExit {
public:
    explicit AcquireOnExit(void* address) : m_address(address) {}
    AcquireOnExit(const AcquireOnExit&) = delete;
    AcquireOnExit& operator=(const AcquireOnExit&) = delete;
    ~AcquireOnExit() { __tsan_acquire(m_address); }

private:
    void* m_address;
};

using Context = d1::task_group_context;

} // namespace

void spawn(d1::task& task, Context& context) {
    static const auto next = Next<void (*)(d1::task&, Context&)>("_ZN3tbb6detail2r15spawnERNS0_2d14taskERNS2_18task_group_contextE");
    next(Handed(task), context);
}

void spawn(d1::task& task, Context& context, d1::slot_id slot) {
    static const auto next = Next<void (*)(d1::task&, Context&, d1::slot_id)>(
        "_ZN3tbb6detail2r15spawnERNS0_2d14taskERNS2_18task_group_contextEt");
    next(Handed(task), context, slot);
}

void enqueue(d1::task& task, d1::task_arena_base* arena) {
    static const auto next = Next<void (*)(d1::task&, d1::task_arena_base*)>(
        "_ZN3tbb6detail2r17enqueueERNS0_2d14taskEPNS2_15task_arena_baseE");
    next(Handed(task), arena);
}

void enqueue(d1::task& task, Context& context, d1::task_arena_base* arena) {
    static const auto next = Next<void (*)(d1::task&, Context&, d1::task_arena_base*)>(
        "_ZN3tbb6detail2r17enqueueERNS0_2d14taskERNS2_18task_group_contextEPNS2_15task_arena_baseE");
    next(Handed(task), context, arena);
}

// The first task runs on the calling thread itself; only the join needs telling.
void execute_and_wait(d1::task& task, Context& taskContext, d1::wait_context& wait, Context& waitContext) {
    static const auto next = Next<void (*)(d1::task&, Context&, d1::wait_context&, Context&)>(
        "_ZN3tbb6detail2r116execute_and_waitERNS0_2d14taskERNS2_18task_group_contextERNS2_12wait_contextES6_");
    const AcquireOnExit joined(CounterOf(wait));
    next(task, taskContext, wait, waitContext);
}

void wait(d1::wait_context& wait, Context& context) {
    static const auto next = Next<void (*)(d1::wait_context&, Context&)>(
        "_ZN3tbb6detail2r14waitERNS0_2d112wait_contextERNS2_18task_group_contextE");
    const AcquireOnExit joined(CounterOf(wait));
    next(wait, context);
}

void execute(d1::task_arena_base& arena, d1::delegate_base& function) {
    static const auto next = Next<void (*)(d1::task_arena_base&, d1::delegate_base&)>(
        "_ZN3tbb6detail2r17executeERNS0_2d115task_arena_baseERNS2_13delegate_baseE");
    HandedFunction handed(function);
    __tsan_release(handed.Address());
    const AcquireOnExit returned(handed.Address());
    next(arena, handed);
}

void* allocate(d1::small_object_pool*& pool, std::size_t bytes, const d1::execution_data& data) {
    static const auto next = Next<void* (*)(d1::small_object_pool*&, std::size_t, const d1::execution_data&)>(
        "_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEmRKNS2_14execution_dataE");
    void* block = next(pool, bytes, data);
    __tsan_acquire(block);
    return block;
}

void* allocate(d1::small_object_pool*& pool, std::size_t bytes) {
    static const auto next =
        Next<void* (*)(d1::small_object_pool*&, std::size_t)>("_ZN3tbb6detail2r18allocateERPNS0_2d117small_object_poolEm");
    void* block = next(pool, bytes);
    __tsan_acquire(block);
    return block;
}

void deallocate(d1::small_object_pool& pool, void* block, std::size_t bytes, const d1::execution_data& data) {
    static const auto next = Next<void (*)(d1::small_object_pool&, void*, std::size_t, const d1::execution_data&)>(
        "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvmRKNS2_14execution_dataE");
    __tsan_release(block);
    next(pool, block, bytes, data);
}

void deallocate(d1::small_object_pool& pool, void* block, std::size_t bytes) {
    static const auto next = Next<void (*)(d1::small_object_pool&, void*, std::size_t)>(
        "_ZN3tbb6detail2r110deallocateERNS0_2d117small_object_poolEPvm");
    __tsan_release(block);
    next(pool, block, bytes);
}

void* cache_aligned_allocate(std::size_t bytes) {
    constexpr std::size_t Alignment = d0::max_nfs_size;
    const std::size_t rounded = (bytes + Alignment - 1) / Alignment * Alignment;
    void* block = std::aligned_alloc(Alignment, rounded == 0 ? Alignment : rounded);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void cache_aligned_deallocate(void* block) {
    __tsan_ignore_thread_begin();
    std::free(block);
    __tsan_ignore_thread_end();
}

} // namespace tbb::detail::r1
