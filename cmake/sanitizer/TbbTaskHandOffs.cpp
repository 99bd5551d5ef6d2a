// What ThreadSanitizer cannot see of oneTBB in the thread-checking build, told to it. oneTBB's scheduler lives in
// Debian's uninstrumented libtbb: a task spawned on one thread and stolen by another, and a join that waits for the
// workers, synchronise through atomics inside that library, so the checker sees none of it and reports every
// parallel loop (a correct ten-line loop gave some 400 reports). Suppressing libtbb's frames would hide the races
// that matter most, those between the bodies of our own loops, since every body runs below those frames.
//
// Instead, the entry points of libtbb that our code calls are interposed here (a program's own definition wins over
// the shared library's, which dlsym(RTLD_NEXT) then reaches) and each hand-off becomes a release and an acquire:
// - a spawned or enqueued task travels inside a small proxy task: the spawning thread releases on the proxy, the
//   thread that runs it acquires before the real task starts;
// - a join acquires on the wait's counter, on which every finishing task released (that release is header code of
//   oneTBB, compiled into our programs and so seen);
// - a task_arena::execute that runs its function on a worker releases before and acquires after the function;
// - the task memory pool releases a block when it is given back and acquires it when it is handed out again.
// The checker then orders exactly what oneTBB orders, and a race between two loop bodies is still a race.
#include <oneapi/tbb/detail/_small_object_pool.h>
#include <oneapi/tbb/detail/_task.h>
#include <oneapi/tbb/task_arena.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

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

// A spawned task as the scheduler carries it: acquired, then forgotten, before the real task runs (the real task
// may end its own life in execute, and the scheduler never touches a task after execute returns).
class HandedTask final : public d1::task {
public:
    explicit HandedTask(d1::task& task) : m_task(task) {}

    d1::task* execute(d1::execution_data& data) override {
        d1::task& task = Arrive();
        return task.execute(data);
    }
    d1::task* cancel(d1::execution_data& data) override {
        d1::task& task = Arrive();
        return task.cancel(data);
    }

private:
    d1::task& Arrive() {
        __tsan_acquire(this);
        d1::task& task = m_task;
        delete this;
        return task;
    }

    d1::task& m_task;
};

d1::task& Handed(d1::task& task) {
    auto* handed = new HandedTask(task);
    __tsan_release(handed);
    return *handed;
}

// A task_arena::execute function, which may run on a worker of that arena while the caller waits.
class HandedFunction final : public d1::delegate_base {
public:
    explicit HandedFunction(d1::delegate_base& function) : m_function(function) {}

    bool operator()() const override {
        __tsan_acquire(Address());
        const bool result = m_function();
        __tsan_release(Address());
        return result;
    }
    void* Address() const { return const_cast<HandedFunction*>(this); }

private:
    d1::delegate_base& m_function;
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
    next(task, taskContext, wait, waitContext);
    __tsan_acquire(CounterOf(wait));
}

void wait(d1::wait_context& wait, Context& context) {
    static const auto next = Next<void (*)(d1::wait_context&, Context&)>(
        "_ZN3tbb6detail2r14waitERNS0_2d112wait_contextERNS2_18task_group_contextE");
    next(wait, context);
    __tsan_acquire(CounterOf(wait));
}

void execute(d1::task_arena_base& arena, d1::delegate_base& function) {
    static const auto next = Next<void (*)(d1::task_arena_base&, d1::delegate_base&)>(
        "_ZN3tbb6detail2r17executeERNS0_2d115task_arena_baseERNS2_13delegate_baseE");
    HandedFunction handed(function);
    __tsan_release(handed.Address());
    next(arena, handed);
    __tsan_acquire(handed.Address());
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

} // namespace tbb::detail::r1
