#pragma once

#include "viewmodels/common/ViewModelServices.h"
#include "viewmodels/workflow/StepView.h"
#include "workflow/graph/NodeEvent.h"
#include "workflow/graph/Workflow.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

namespace halvorn::app {

class PauseGate;

// What a run tells the window, from its worker to the UI thread, in the order it happened: step events, the steps
// as they stood then, pauses and the end of the run. Progress fractions strictly between 0 and 1 waiting in a row for the same step are
// coalesced to the latest, so a chatty step cannot flood the UI thread; every other item is kept.
class RunChannel : public std::enable_shared_from_this<RunChannel> {
public:
    struct Pause {
        std::string NodeId;
        Workflow::PausePoint Point = Workflow::PausePoint::Before;
        std::shared_ptr<PauseGate> Gate;
    };
    enum class EndKind { Done, Cancelled, StepFailed, OtherFailure };
    struct End {
        EndKind Kind = EndKind::Done;
        std::string Message;
    };
    // The steps as the runner left them at an event.
    struct Snapshot {
        std::vector<StepView> Steps;
    };
    using Item = std::variant<NodeEvent, Snapshot, Pause, End>;
    using Receiver = std::function<void(const Item& item)>;

    // The receiver runs on the UI thread, one item at a time.
    RunChannel(UiDispatcher& dispatcher, Receiver receiver);

    void Push(Item item);
    // Nothing reaches the receiver afterwards (the window went away).
    void Detach();

    // Items coalesced away so far.
    int Coalesced() const;

private:
    void Drain();

    UiDispatcher& m_dispatcher;
    mutable std::mutex m_lock; // guards the fields below
    Receiver m_receiver;
    std::deque<Item> m_items;
    bool m_drainPosted = false;
    int m_coalesced = 0;
};

} // namespace halvorn::app
