#pragma once

#include "viewmodels/common/AsyncRunner.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace halvorn::app {

// A slot for background work where only the newest request counts (a preview, a header read, a folder listing):
// one job in flight and at most one waiting. A newer request replaces the waiting one and asks the job in flight
// to stop; a result that was overtaken is dropped, so its continuation never runs. UI thread only.
template <typename T> class LatestWins {
public:
    explicit LatestWins(AsyncRunner& runner) : m_runner(runner), m_alive(std::make_shared<LatestWins*>(this)) {}
    LatestWins(const LatestWins&) = delete;
    LatestWins& operator=(const LatestWins&) = delete;

    void Submit(AsyncRunner::Work<T> work, AsyncRunner::Continuation<T> then) {
        Job job{std::move(work), std::move(then), ++m_generation};
        if (m_inFlight) {
            m_pending = std::move(job);
            m_stop.request_stop();
            return;
        }
        StartJob(std::move(job));
    }

    // Drops the waiting request and the result of the one in flight.
    void Cancel() {
        ++m_generation;
        m_pending.reset();
        m_stop.request_stop();
    }

    bool IsBusy() const { return m_inFlight; }

private:
    struct Job {
        AsyncRunner::Work<T> Work;
        AsyncRunner::Continuation<T> Then;
        std::uint64_t Generation = 0;
    };

    void StartJob(Job job) {
        m_inFlight = true;
        m_stop = std::stop_source();
        std::weak_ptr<LatestWins*> alive = m_alive;
        m_runner.Start<T>(
            std::move(job.Work),
            [alive, generation = job.Generation, then = std::move(job.Then)](Outcome<T> outcome) {
                const auto self = alive.lock();
                if (!self) {
                    return;
                }
                (*self)->Finish(generation, then, std::move(outcome));
            },
            m_stop.get_token());
    }

    void Finish(std::uint64_t generation, const AsyncRunner::Continuation<T>& then, Outcome<T> outcome) {
        m_inFlight = false;
        if (generation == m_generation && then) {
            then(std::move(outcome));
        }
        if (!m_inFlight && m_pending) {
            auto next = std::move(*m_pending);
            m_pending.reset();
            StartJob(std::move(next));
        }
    }

    AsyncRunner& m_runner;
    std::shared_ptr<LatestWins*> m_alive;
    std::uint64_t m_generation = 0;
    bool m_inFlight = false;
    std::optional<Job> m_pending;
    std::stop_source m_stop;
};

} // namespace halvorn::app
