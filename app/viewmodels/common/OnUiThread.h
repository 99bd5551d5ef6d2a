#pragma once

#include "viewmodels/common/ViewModelServices.h"

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace halvorn::app {

// Gets a value computed on the UI thread from any thread. On the UI thread the function runs at once and its
// failure reaches the caller directly; elsewhere it is queued on the dispatcher and the future carries its value
// or its failure. A background thread that waits on the future must be sure the UI thread is not waiting for it.
template <typename Function>
auto OnUiThread(UiDispatcher& dispatcher, Function function) -> std::future<std::invoke_result_t<Function>> {
    using Result = std::invoke_result_t<Function>;
    if (dispatcher.IsUiThread()) {
        std::promise<Result> done;
        if constexpr (std::is_void_v<Result>) {
            function();
            done.set_value();
        } else {
            done.set_value(function());
        }
        return done.get_future();
    }
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(function));
    auto result = task->get_future();
    dispatcher.Post([task] { (*task)(); });
    return result;
}

} // namespace halvorn::app
