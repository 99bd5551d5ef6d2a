/*
 * Keeps a map for lookups and a queue of the same paths for age, so each insertion or removal must
 * touch both.
 */
#include "viewmodels/common/PlayCache.h"

#include <algorithm>

namespace halvorn::app {

QImage PlayCache::Lookup(const std::string& path, const QString& signature) {
    if (signature != m_signature) {
        // Clear also wipes the signature, so the new one is stored after it.
        Clear();
        m_signature = signature;
    }
    const auto found = m_pictures.find(path);
    return found == m_pictures.end() ? QImage() : found->second;
}

QImage PlayCache::Remember(const std::string& path, const QImage& picture) {
    // Without this early return, a path added twice would stand twice in the queue.
    if (const auto found = m_pictures.find(path); found != m_pictures.end()) {
        return found->second;
    }
    m_pictures.emplace(path, picture);
    m_order.push_back(path);
    while (m_pictures.size() > Capacity) {
        m_pictures.erase(m_order.front());
        m_order.pop_front();
    }
    return picture;
}

void PlayCache::Remove(const std::string& path) {
    if (m_pictures.erase(path) > 0) {
        m_order.erase(std::find(m_order.begin(), m_order.end(), path));
    }
}

void PlayCache::Clear() {
    m_pictures.clear();
    m_order.clear();
    m_signature.clear();
}

} // namespace halvorn::app
