/*
 * Runs preview work inside a TBB arena that the private Arena struct owns, so callers of the
 * header need no TBB include.
 */
#include "viewmodels/editor/PreviewArena.h"

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <algorithm>

namespace halvorn::app {

struct PreviewArena::Arena {
    // The floor of 1 matters on a single processor, where 1 / 2 gives 0; 9 processors give 4
    // workers.
    tbb::task_arena Workers{std::max(1, tbb::info::default_concurrency() / 2)};
};

PreviewArena::PreviewArena() : m_arena(std::make_unique<Arena>()) {}

PreviewArena::~PreviewArena() = default;

int PreviewArena::Workers() const {
    return m_arena->Workers.max_concurrency();
}

void PreviewArena::Run(const std::function<void()>& work) {
    m_arena->Workers.execute(work);
}

} // namespace halvorn::app
