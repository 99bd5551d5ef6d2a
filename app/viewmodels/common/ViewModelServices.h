#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

namespace halvorn::app {

// Runs work on the UI thread. Post never waits: it queues the call and returns, so a background thread can hand
// back a result without ever blocking on the UI thread.
class UiDispatcher {
public:
    virtual ~UiDispatcher() = default;
    virtual void Post(std::function<void()> call) = 0;
    virtual bool IsUiThread() const = 0;
};

// Runs work off the UI thread: short jobs on a pool, long runs (a scan, a stack) on threads of their own that
// are stopped through their token and joined on shutdown.
class BackgroundPool {
public:
    virtual ~BackgroundPool() = default;
    virtual void RunShort(std::function<void()> job) = 0;
    virtual void RunLong(std::function<void(std::stop_token)> run) = 0;
    // Asks every long run to stop, waits for the pool's jobs and joins the long runs. Called once, on shutdown.
    virtual void StopAndWait() = 0;
};

// The time that only goes forward, for time gaps and rates.
class SteadyClock {
public:
    virtual ~SteadyClock() = default;
    virtual std::chrono::steady_clock::time_point Now() const = 0;
};

// A timer on the UI thread; its callback runs there. Destroying it stops it.
class UiTimer {
public:
    virtual ~UiTimer() = default;
    virtual void Start(std::chrono::milliseconds interval, bool repeat, std::function<void()> tick) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<UiTimer> Make() = 0;
};

// The four services a view model is built with. The owner keeps them alive longer than the view model.
struct ViewModelServices {
    UiDispatcher& Dispatcher;
    BackgroundPool& Pool;
    SteadyClock& Clock;
    TimerFactory& Timers;
};

} // namespace halvorn::app
