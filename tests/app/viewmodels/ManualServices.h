#pragma once

#include "viewmodels/common/ViewModelServices.h"

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace halvorn::testing {

using app::BackgroundPool;
using app::SteadyClock;
using app::TimerFactory;
using app::UiDispatcher;
using app::UiTimer;
using app::ViewModelServices;

// Services that do nothing until the test says so: posted calls, background jobs, the clock and timers all move
// by hand, so orderings, generations and time gaps are tested exactly and without sleeps. Everything runs on the
// test's own thread and IsUiThread answers what the test sets; calls and jobs may still be queued from any thread,
// as the engine's parallel passes report progress from their workers while a long run goes.
class ManualServices final : public UiDispatcher, public BackgroundPool, public SteadyClock, public TimerFactory {
public:
    ViewModelServices Services() { return {*this, *this, *this, *this}; }

    void Post(std::function<void()> call) override {
        const std::scoped_lock lock(m_queues);
        m_posted.push_back(std::move(call));
    }
    bool IsUiThread() const override { return m_onUiThread; }
    void RunShort(std::function<void()> job) override {
        const std::scoped_lock lock(m_queues);
        m_jobs.push_back(std::move(job));
    }
    void RunLong(std::function<void(std::stop_token)> run) override {
        const std::scoped_lock lock(m_queues);
        m_long.push_back({std::move(run), std::make_unique<std::stop_source>()});
    }
    void StopAndWait() override {
        {
            const std::scoped_lock lock(m_queues);
            for (auto& run : m_long) {
                run.Stop->request_stop();
            }
        }
        RunBackground();
    }
    std::chrono::steady_clock::time_point Now() const override { return m_now; }
    std::unique_ptr<UiTimer> Make() override;

    // Runs the background jobs and long runs queued so far (and those they queue), off the "UI thread".
    int RunBackground() {
        const bool wasUi = m_onUiThread;
        m_onUiThread = false;
        int count = 0;
        // Each job runs outside the lock: it may queue more, from its own thread or from workers it starts.
        while (true) {
            std::function<void()> job;
            LongRun run;
            {
                const std::scoped_lock lock(m_queues);
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                } else if (!m_long.empty()) {
                    run = std::move(m_long.front());
                    m_long.pop_front();
                } else {
                    break;
                }
            }
            if (job) {
                job();
            } else {
                run.Run(run.Stop->get_token());
            }
            ++count;
        }
        m_onUiThread = wasUi;
        return count;
    }

    // Runs the first background job queued, alone, off the "UI thread"; false when none is queued.
    bool RunNextJob() {
        std::function<void()> job;
        {
            const std::scoped_lock lock(m_queues);
            if (m_jobs.empty()) {
                return false;
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        const bool wasUi = m_onUiThread;
        m_onUiThread = false;
        job();
        m_onUiThread = wasUi;
        return true;
    }

    // Runs the posted calls queued so far, and those they post, on the "UI thread".
    int RunPosted() {
        int count = 0;
        while (true) {
            std::function<void()> call;
            {
                const std::scoped_lock lock(m_queues);
                if (m_posted.empty()) {
                    break;
                }
                call = std::move(m_posted.front());
                m_posted.pop_front();
            }
            call();
            ++count;
        }
        return count;
    }

    // Runs background work and posted calls until both queues are empty.
    void Settle() {
        while (RunBackground() + RunPosted() > 0) {
        }
    }

    // Keeps the calls posted so far back (the end of a run a test wants to come later) until ReleaseHeld puts them
    // before anything posted meanwhile.
    void HoldPosted() {
        const std::scoped_lock lock(m_queues);
        m_held.insert(m_held.end(), std::make_move_iterator(m_posted.begin()), std::make_move_iterator(m_posted.end()));
        m_posted.clear();
    }
    void ReleaseHeld() {
        const std::scoped_lock lock(m_queues);
        m_posted.insert(m_posted.begin(), std::make_move_iterator(m_held.begin()),
                        std::make_move_iterator(m_held.end()));
        m_held.clear();
    }

    std::size_t PendingJobs() const {
        const std::scoped_lock lock(m_queues);
        return m_jobs.size() + m_long.size();
    }
    std::size_t PendingPosts() const {
        const std::scoped_lock lock(m_queues);
        return m_posted.size();
    }

    // Moves the clock and fires every active timer whose time came, in time order.
    void Advance(std::chrono::milliseconds step);

    void SetUiThread(bool onUi) { m_onUiThread = onUi; }

private:
    struct LongRun {
        std::function<void(std::stop_token)> Run;
        std::unique_ptr<std::stop_source> Stop;
    };
    struct TimerState {
        bool Active = false;
        bool Repeat = false;
        std::chrono::milliseconds Interval{};
        std::chrono::steady_clock::time_point Due{};
        std::function<void()> Tick;
    };
    class Timer;

    mutable std::mutex m_queues; // guards the four queues below
    std::deque<std::function<void()>> m_posted;
    std::deque<std::function<void()>> m_held;
    std::deque<std::function<void()>> m_jobs;
    std::deque<LongRun> m_long;
    std::chrono::steady_clock::time_point m_now{};
    std::vector<std::weak_ptr<TimerState>> m_timers;
    bool m_onUiThread = true;
};

class ManualServices::Timer final : public UiTimer {
public:
    explicit Timer(ManualServices& owner) : m_owner(owner), m_state(std::make_shared<TimerState>()) {}
    std::shared_ptr<TimerState> State() const { return m_state; }

    void Start(std::chrono::milliseconds interval, bool repeat, std::function<void()> tick) override {
        *m_state = {true, repeat, interval, m_owner.m_now + interval, std::move(tick)};
    }
    void Stop() override { m_state->Active = false; }
    bool IsActive() const override { return m_state->Active; }

private:
    ManualServices& m_owner;
    std::shared_ptr<TimerState> m_state;
};

inline std::unique_ptr<UiTimer> ManualServices::Make() {
    auto timer = std::make_unique<Timer>(*this);
    m_timers.push_back(timer->State());
    return timer;
}

inline void ManualServices::Advance(std::chrono::milliseconds step) {
    const auto end = m_now + step;
    while (true) {
        std::shared_ptr<TimerState> next;
        for (const auto& weak : m_timers) {
            const auto timer = weak.lock();
            if (timer && timer->Active && timer->Due <= end && (!next || timer->Due < next->Due)) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        m_now = next->Due;
        if (next->Repeat) {
            next->Due += next->Interval;
        } else {
            next->Active = false;
        }
        auto tick = next->Tick; // the tick may restart or destroy its timer
        tick();
    }
    m_now = end;
}

} // namespace halvorn::testing
