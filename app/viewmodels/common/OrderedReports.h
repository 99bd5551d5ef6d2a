#pragma once

#include "viewmodels/common/AsyncRunner.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace halvorn::app {

// A run's reports, in the order they were made, handed to the UI thread in batches: the run's thread never waits
// for the UI thread, and a closed channel (the run ended) delivers nothing more. Made and closed on the UI thread;
// Push from any thread.
template <typename Report> class OrderedReports : public std::enable_shared_from_this<OrderedReports<Report>> {
public:
    OrderedReports(AsyncRunner& runner, std::function<void(const Report&)> deliver)
        : m_runner(runner), m_deliver(std::move(deliver)) {}

    void Push(Report report) {
        bool first = false;
        {
            const std::scoped_lock lock(m_lock);
            first = m_queue.empty();
            m_queue.push_back(std::move(report));
        }
        if (first) {
            m_runner.Post([self = this->shared_from_this()] { self->Drain(); });
        }
    }

    void Close() { m_closed = true; }

private:
    void Drain() {
        std::deque<Report> taken;
        {
            const std::scoped_lock lock(m_lock);
            taken.swap(m_queue);
        }
        for (const Report& report : taken) {
            if (!m_closed) {
                m_deliver(report);
            }
        }
    }

    AsyncRunner& m_runner;
    std::function<void(const Report&)> m_deliver;
    std::mutex m_lock;
    std::deque<Report> m_queue;
    bool m_closed = false; // UI thread only
};

} // namespace halvorn::app
