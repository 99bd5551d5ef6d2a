#pragma once

#include "viewmodels/common/Outcome.h"
#include "viewmodels/common/ViewModelServices.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace halvorn::app {

// Starts every piece of a view model's background work. Work is a callable that takes a stop token and returns
// a value; it runs off the UI thread and touches no QObject. Its continuation runs later on the UI thread with
// the Outcome. After Shutdown no continuation runs, every run is asked to stop, the pool is waited for and the
// long runs are joined, so the owner can then dispose of what the work used (the scan database).
class AsyncRunner {
public:
    template <typename T> using Work = std::function<T(std::stop_token)>;
    template <typename T> using Continuation = std::function<void(Outcome<T>)>;

    explicit AsyncRunner(ViewModelServices services) : m_services(services), m_shared(std::make_shared<Shared>()) {}
    ~AsyncRunner() { Shutdown(); }
    AsyncRunner(const AsyncRunner&) = delete;
    AsyncRunner& operator=(const AsyncRunner&) = delete;

    const ViewModelServices& Services() const { return m_services; }
    bool IsClosing() const { return m_shared->Closing.load(); }

    // A short job on the pool (a listing, a header read, a preview). The token, when given, stops it too.
    template <typename T> void Start(Work<T> work, Continuation<T> then, std::stop_token token = {}) {
        if (IsClosing()) {
            return;
        }
        m_services.Pool.RunShort(
            [shared = m_shared, dispatcher = &m_services.Dispatcher, work = std::move(work),
             then = std::move(then), token = std::move(token)]() mutable {
                auto outcome = RunGuarded<T>(work, *shared, token, {});
                Hand(*dispatcher, shared, std::move(then), std::move(outcome));
            });
    }

    // A long run on a thread of its own (a scan, a stack), stopped on shutdown and joined.
    template <typename T> void StartLong(Work<T> work, Continuation<T> then, std::stop_token token = {}) {
        if (IsClosing()) {
            return;
        }
        m_services.Pool.RunLong([shared = m_shared, dispatcher = &m_services.Dispatcher, work = std::move(work),
                                 then = std::move(then), token = std::move(token)](std::stop_token own) mutable {
            auto outcome = RunGuarded<T>(work, *shared, token, own);
            Hand(*dispatcher, shared, std::move(then), std::move(outcome));
        });
    }

    // Queues a call on the UI thread that is dropped when shutdown came first.
    void Post(std::function<void()> call) {
        m_services.Dispatcher.Post([shared = m_shared, call = std::move(call)] {
            if (!shared->Closing.load()) {
                call();
            }
        });
    }

    void Shutdown() {
        if (m_shared->Closing.exchange(true)) {
            return;
        }
        m_shared->Stop.request_stop();
        m_services.Pool.StopAndWait();
    }

private:
    struct Shared {
        std::atomic<bool> Closing{false};
        std::stop_source Stop;
    };

    template <typename T>
    static Outcome<T> RunGuarded(Work<T>& work, Shared& shared, const std::stop_token& caller,
                                 const std::stop_token& own) {
        // One token for the work that stops when the caller, the shutdown or the long run's thread asks.
        std::stop_source combined;
        const auto forward = [&combined] { combined.request_stop(); };
        std::stop_callback onShutdown(shared.Stop.get_token(), forward);
        std::stop_callback onCaller(caller, forward);
        std::stop_callback onOwn(own, forward);
        try {
            auto value = work(combined.get_token());
            if (combined.stop_requested()) {
                return Outcome<T>::Cancelled();
            }
            return Outcome<T>::Of(std::move(value));
        } catch (const std::exception& error) {
            if (combined.stop_requested()) {
                return Outcome<T>::Cancelled();
            }
            return Outcome<T>::Failed(error.what());
        }
    }

    template <typename T>
    static void Hand(UiDispatcher& dispatcher, const std::shared_ptr<Shared>& shared, Continuation<T> then,
                     Outcome<T> outcome) {
        if (shared->Closing.load() || !then) {
            return;
        }
        // std::function needs a copyable call; the outcome may hold a value that only moves.
        auto held = std::make_shared<Outcome<T>>(std::move(outcome));
        dispatcher.Post([shared, then = std::move(then), held] {
            if (!shared->Closing.load()) {
                then(std::move(*held));
            }
        });
    }

    ViewModelServices m_services;
    std::shared_ptr<Shared> m_shared;
};

} // namespace halvorn::app
