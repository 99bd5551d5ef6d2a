/*
 * Runs short jobs on the pool and each long run on its own thread, both through Guarded, so their
 * exceptions end there. Post leads back to the thread that m_context lives on. The jobs hold a
 * bare pointer to this object, so the destructor waits for them before the members go.
 */
#include "viewmodels/common/QtServices.h"

#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace halvorn::app {
namespace {

class QtUiTimer final : public UiTimer {
public:
    QtUiTimer() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_tick) {
                m_tick();
            }
        });
    }

    void Start(std::chrono::milliseconds interval, bool repeat, std::function<void()> tick) override {
        m_tick = std::move(tick);
        m_timer.setSingleShot(!repeat);
        m_timer.start(interval);
    }

    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_tick;
};

} // namespace

QtServices::QtServices(EscapedError onEscaped) : m_onEscaped(std::move(onEscaped)) {
    // A few threads suffice for header reads, listings and previews; the engine's own loops use oneTBB.
    constexpr int ShortJobThreads = 4;
    // With 16 hardware threads the pool gets 8; with 6 it still gets 4.
    m_pool.setMaxThreadCount(std::max(ShortJobThreads, QThread::idealThreadCount() / 2));
}

QtServices::~QtServices() {
    StopAndWait();
}

void QtServices::Post(std::function<void()> call) {
    // The queued connection makes the call wait for the event loop even when Post is called on the
    // UI thread, so it does not run inside Post.
    QMetaObject::invokeMethod(&m_context, std::move(call), Qt::QueuedConnection);
}

bool QtServices::IsUiThread() const {
    return QThread::currentThread() == m_context.thread();
}

void QtServices::Guarded(const std::function<void()>& job) const {
    try {
        job();
    } catch (...) {
        // Any thrown object: a view model's job that forgot a failure must not end the program.
        if (m_onEscaped) {
            m_onEscaped(std::current_exception());
            return;
        }
        try {
            // Rethrows the exception being handled, only to sort it by type for the message.
            throw;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "A background task failed: %s\n", error.what());
        } catch (...) {
            std::fputs("A background task failed (no exception details).\n", stderr);
        }
    }
}

void QtServices::RunShort(std::function<void()> job) {
    m_pool.start([this, job = std::move(job)] { Guarded(job); });
}

void QtServices::RunLong(std::function<void(std::stop_token)> run) {
    const std::scoped_lock lock(m_longLock);
    // Finished runs are joined here, so the list does not grow with every scan of a long session.
    std::erase_if(m_long, [](const LongRun& longRun) { return longRun.Finished->load(); });
    // The flag is shared because the thread sets it while the list may move or erase its entry. It
    // is set as the run's last step, so the join under the lock above is short.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread([this, run = std::move(run), finished](std::stop_token token) {
        Guarded([&] { run(std::move(token)); });
        finished->store(true);
    });
    m_long.push_back({std::move(finished), std::move(thread)});
}

void QtServices::StopAndWait() {
    // The list is taken out under the lock and joined without it, so a run that calls RunLong
    // meanwhile is not blocked by this wait.
    std::vector<LongRun> runs;
    {
        const std::scoped_lock lock(m_longLock);
        runs.swap(m_long);
    }
    // All runs are asked to stop before the first is joined, so they wind down side by side. Short
    // jobs get no stop request and are waited for.
    for (auto& run : runs) {
        run.Thread.request_stop();
    }
    m_pool.waitForDone();
    runs.clear(); // joins
}

std::chrono::steady_clock::time_point QtServices::Now() const {
    return std::chrono::steady_clock::now();
}

std::unique_ptr<UiTimer> QtServices::Make() {
    return std::make_unique<QtUiTimer>();
}

} // namespace halvorn::app
