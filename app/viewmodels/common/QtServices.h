#pragma once

#include "viewmodels/common/ViewModelServices.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace halvorn::app {

// The services of the running program: the Qt event loop of the thread that made them, a pool of its own for
// short jobs (so view-model work never queues behind other users of the global pool), tracked threads for long
// runs, the steady clock and QTimer. An exception that escapes a job or a run is handed to the guard given at
// construction (the program's crash reports), never to Qt's pool, which would end the program.
class QtServices final : public UiDispatcher, public BackgroundPool, public SteadyClock, public TimerFactory {
public:
    // What is told of an exception a job or a run let escape; none prints its message to the error stream.
    using EscapedError = std::function<void(const std::exception_ptr&)>;

    explicit QtServices(EscapedError onEscaped = {});
    ~QtServices() override;
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;

    ViewModelServices Services() { return {*this, *this, *this, *this}; }

    void Post(std::function<void()> call) override;
    bool IsUiThread() const override;
    void RunShort(std::function<void()> job) override;
    void RunLong(std::function<void(std::stop_token)> run) override;
    void StopAndWait() override;
    std::chrono::steady_clock::time_point Now() const override;
    std::unique_ptr<UiTimer> Make() override;

private:
    // The job, run so that nothing it throws leaves this thread.
    void Guarded(const std::function<void()>& job) const;

    EscapedError m_onEscaped;
    QObject m_context; // lives on the UI thread; queued calls die with it
    QThreadPool m_pool;
    std::mutex m_longLock;
    struct LongRun {
        std::shared_ptr<std::atomic<bool>> Finished;
        std::jthread Thread;
    };
    std::vector<LongRun> m_long;
};

} // namespace halvorn::app
