#pragma once

#include "viewmodels/common/ViewModelServices.h"

#include <cassert>
#include <functional>
#include <string_view>

namespace halvorn::app {

// A progress reporter of texts that hands each report straight to its action, without queuing anything. View-model
// state changes only on the UI thread, so a relay is only ever called there; work on other threads reports through
// OnUiThread or the continuation of its background job.
class Relay {
public:
    Relay(const UiDispatcher& dispatcher, std::function<void(std::string_view)> action)
        : m_dispatcher(dispatcher), m_action(std::move(action)) {}

    void Report(std::string_view text) const {
        assert(m_dispatcher.IsUiThread());
        m_action(text);
    }

private:
    const UiDispatcher& m_dispatcher;
    std::function<void(std::string_view)> m_action;
};

} // namespace halvorn::app
