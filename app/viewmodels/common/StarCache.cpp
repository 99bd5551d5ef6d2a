/*
 * Keeps entries in a map and their paths in a list ordered by use. Each map entry holds its path's
 * place in the list, so a hit moves to the front without a search. Both must change together under
 * the lock.
 */
#include "viewmodels/common/StarCache.h"

namespace halvorn::app {

std::shared_ptr<const StarCache::Entry> StarCache::Get(const std::string& path, const std::function<Entry()>& find) {
    {
        std::lock_guard lock(m_lock);
        if (const auto found = m_entries.find(path); found != m_entries.end()) {
            // Moving the node with splice keeps the stored iterator valid.
            m_recent.splice(m_recent.begin(), m_recent, found->second.second);
            return found->second.first;
        }
    }
    auto entry = std::make_shared<const Entry>(find());
    std::lock_guard lock(m_lock);
    if (const auto found = m_entries.find(path); found != m_entries.end()) {
        return found->second.first; // another thread found it meanwhile
    }
    m_recent.push_front(path);
    m_entries.emplace(path, std::pair(entry, m_recent.begin()));
    while (m_entries.size() > m_capacity) {
        // The map entry goes first, since its key is read from the list's last element.
        m_entries.erase(m_recent.back());
        m_recent.pop_back();
    }
    return entry;
}

std::size_t StarCache::Size() const {
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

} // namespace halvorn::app
