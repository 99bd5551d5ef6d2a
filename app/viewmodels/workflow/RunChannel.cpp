/*
 * Carries a run's items across threads through a queue guarded by one lock. Push appends an item
 * and posts a drain unless one is already pending; Drain then hands the items to the receiver from
 * the front until the queue is empty or the receiver is gone. The channel must be owned by a
 * shared_ptr, since Push calls shared_from_this.
 */
#include "viewmodels/workflow/RunChannel.h"

#include <utility>

namespace halvorn::app {
namespace {

// Events at exactly 0 or 1, or with a text, do not match and so are never merged.
bool IsMidProgress(const RunChannel::Item& item) {
    const NodeEvent* event = std::get_if<NodeEvent>(&item);
    return event && event->State == NodeState::Running && event->Fraction > 0 && event->Fraction < 1 &&
           event->Text.empty();
}

} // namespace

RunChannel::RunChannel(UiDispatcher& dispatcher, Receiver receiver)
    : m_dispatcher(dispatcher), m_receiver(std::move(receiver)) {}

void RunChannel::Push(Item item) {
    bool post = false;
    {
        const std::scoped_lock lock(m_lock);
        if (!m_receiver) {
            return;
        }
        // Only the last waiting item may be replaced, so merging never moves progress past another
        // item.
        if (IsMidProgress(item) && !m_items.empty() && IsMidProgress(m_items.back()) &&
            std::get<NodeEvent>(m_items.back()).NodeId == std::get<NodeEvent>(item).NodeId) {
            m_items.back() = std::move(item);
            ++m_coalesced;
            return;
        }
        m_items.push_back(std::move(item));
        // Drain clears this flag under the same lock that finds the queue empty, so an item pushed
        // just afterwards posts a new drain.
        post = !std::exchange(m_drainPosted, true);
    }
    if (post) {
        // The posted call keeps the channel alive, so it may outlive the run that pushed to it.
        m_dispatcher.Post([self = shared_from_this()] { self->Drain(); });
    }
}

void RunChannel::Detach() {
    const std::scoped_lock lock(m_lock);
    m_receiver = nullptr;
    m_items.clear();
}

int RunChannel::Coalesced() const {
    const std::scoped_lock lock(m_lock);
    return m_coalesced;
}

void RunChannel::Drain() {
    while (true) {
        Item item;
        Receiver receiver;
        {
            const std::scoped_lock lock(m_lock);
            if (m_items.empty() || !m_receiver) {
                m_drainPosted = false;
                return;
            }
            item = std::move(m_items.front());
            m_items.pop_front();
            // The copy keeps the callable alive if the receiver detaches the channel while it
            // runs.
            receiver = m_receiver;
        }
        // Outside the lock: the receiver may answer a pause or detach the channel.
        receiver(item);
    }
}

} // namespace halvorn::app
